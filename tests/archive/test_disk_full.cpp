// A full disk while archives are packed, restored and moved onto their place: each fails and says
// so, the source project, an old archive and the project being replaced stay byte for byte, and
// no work file, staging folder or half-written archive is left on the full file system.
#include "ArchiveFixture.h"

#include "archive/ArchiveRoads.h"
#include "suite/cabinet/CabinetReader.h"
#include "support/SmallFileSystem.h"

#include <QFileInfo>

using namespace archivetest;
using namespace archive;

namespace {

constexpr qint64 kPage = 4096;

qint64 pagesOf(qint64 bytes) { return (bytes + kPage - 1) / kPage; }

// Names and contents below root, the test's fillers left out.
struct Tree {
    QStringList names;
    QMap<QString, QByteArray> files;
    bool operator==(const Tree&) const = default;
};

Tree treeBelow(const QString& root)
{
    Tree tree{testsupport::everything(root), treeOf(root)};
    tree.names.removeIf([](const QString& name) { return name.startsWith(".filler"); });
    tree.files.removeIf([](const auto& it) { return it.key().startsWith(".filler"); });
    return tree;
}

void PrintTo(const Tree& tree, std::ostream* os) { *os << tree.names.join(' ').toStdString(); }

class ArchiveDiskFull : public ArchiveFixture {
protected:
    void SetUp() override
    {
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        ArchiveFixture::SetUp();
    }
    // A group on the small file system with a project "BRIDGE" of its own content.
    void addFullGroup()
    {
        QString error;
        ASSERT_TRUE(suite::createGroup(disk.path() + "/Voll", "Voll", QString(), error)) << error.toStdString();
        const QString old = fx.addProject("Voll", "BRIDGE", QvTypeCalc | QvTypeFem);
        ASSERT_TRUE(old.startsWith(disk.path()));
        QString file;
        ASSERT_EQ(suite::createPosition("Voll", "BRIDGE", "ALT", "alter Träger", "VT", 0, &file), AtlsrvDone);
        QString oldFem;
        qvproj_GetProjectDir("Voll", "BRIDGE", QvTypeFem, oldFem);
        ASSERT_TRUE(writeAll(oldFem + "/Modell alt.fem", testsupport::noise(30000, 5)));
        ASSERT_TRUE(writeAll(old + "/Notiz.txt", "alt"));
    }
    // The pages the files of an archive take once extracted.
    static qint64 extractedPages(const QString& archivePath)
    {
        CabinetReader reader;
        EXPECT_TRUE(reader.list(archivePath)) << reader.errorString().toStdString();
        qint64 pages = 0;
        for (const qint64 size : reader.entrySizes()) pages += pagesOf(size);
        return pages;
    }

    testsupport::SmallFileSystem disk{2048};
};

} // namespace

TEST_F(ArchiveDiskFull, PackingOntoAFullDiskFailsAndLeavesNothingThere)
{
    // The size of each archive on a disk with room: the packer needs its work file and the archive
    // at once, so twice that less a few pages is "almost enough".
    ASSERT_TRUE(writeAll(calc + "/Anhang P2.dat", testsupport::noise(40000, 3)));
    const QStringList selection{positionFile["P1"], positionFile["P2"], "Anhang P2.dat"};
    const QString reference = path("reference.dsp");
    ASSERT_TRUE(PackFolder(project, reference, KindWholeProject));
    const qint64 projectPages = pagesOf(QFileInfo(reference).size());
    ASSERT_TRUE(PackSelectedFiles(reference, calc, selection, qint32(QvTypeCalc)));
    const qint64 selectionPages = pagesOf(QFileInfo(reference).size());

    const QString archivePath = disk.path() + "/Sicherung/BRIDGE.dsp";
    ASSERT_TRUE(writeAll(archivePath, "an older archive that stays"));
    const Tree source = treeBelow(groupFolder);
    const Tree target = treeBelow(disk.path());

    enum Road { Folder, Selection, Cli };
    for (const Road road : {Folder, Selection, Cli}) {
        const qint64 pages = road == Selection ? selectionPages : projectPages;
        for (const qint64 freePages : {qint64(0), qint64(1), qint64(3), pages, 2 * pages - 3}) {
            ASSERT_LT(freePages, 2 * pages - 2);
            SCOPED_TRACE(QStringLiteral("road %1, %2 of %3 pages free").arg(road).arg(freePages).arg(pages).toStdString());
            disk.fill(int(freePages));
            switch (road) {
            case Folder:
                EXPECT_FALSE(PackFolder(project, archivePath, KindWholeProject));
                break;
            case Selection:
                EXPECT_FALSE(PackSelectedFiles(archivePath, calc, selection, qint32(QvTypeCalc)));
                break;
            case Cli: {
                const auto run = testsupport::runCli({"pack", kGroup, "BRIDGE", archivePath}, QString(), fx.root());
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains("could not be written")) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
                break;
            }
            }
            EXPECT_EQ(treeBelow(disk.path()), target);
            EXPECT_EQ(treeBelow(groupFolder), source);
            disk.drain();
        }
    }
    // With room the same archive is written.
    ASSERT_TRUE(PackFolder(project, archivePath, KindWholeProject));
    qint32 kind = 0;
    quint8 whole = 0;
    EXPECT_TRUE(ReadArchiveInfo(archivePath, kind, whole));
    EXPECT_EQ(treeBelow(groupFolder), source);
}

TEST_F(ArchiveDiskFull, RestoringOverAProjectOnAFullDiskFailsAndKeepsTheOldProject)
{
    addFullGroup();
    const QString wholeArchive = path("whole.dsp");
    const QString femArchive = path("fem.dsp");
    ASSERT_TRUE(PackFolder(project, wholeArchive, KindWholeProject));
    ASSERT_TRUE(PackFolder(fem, femArchive, qint32(QvTypeFem)));
    const Tree before = treeBelow(disk.path());
    const Tree archived = treeBelow(groupFolder);

    struct Case {
        const char* what;
        QString archive;
        qint32 kind;
        qint64 pages;   // what the archive's files take
        bool cli;
    };
    const Case cases[] = {
        {"whole project", wholeArchive, KindWholeProject, extractedPages(wholeArchive), false},
        {"FEM section", femArchive, qint32(QvTypeFem), extractedPages(femArchive), false},
        {"whole project, cli", wholeArchive, KindWholeProject, extractedPages(wholeArchive), true},
    };
    for (const Case& c : cases) {
        // Less room than the archive's files take is told before anything is written (61288, naming
        // what is needed). With exactly that room the check passes and the entries, written
        // straight to their names, may just fit: an extraction that fails on the full disk once
        // the check has passed is the last case below.
        for (const qint64 freePages : {qint64(0), qint64(1), qint64(3), c.pages / 2, c.pages - 1}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 of %3 pages free").arg(c.what).arg(freePages).arg(c.pages).toStdString());
            const bool told = freePages < c.pages;
            disk.fill(int(freePages));
            if (c.cli) {
                const auto run = testsupport::runCli({"restore", c.archive, "Voll", "BRIDGE", "--yes"}, QString(), fx.root());
                EXPECT_EQ(run.exitCode, 1);
                if (told) {
                    EXPECT_TRUE(run.err.contains(platform::messageText(
                        61288, {QString::asprintf("%.2fKB", double(c.pages * kPage) / 1024.0), QDir::toNativeSeparators(disk.path() + "/Voll/BRIDGE")})))
                        << run.err.toStdString();
                    EXPECT_TRUE(run.err.contains(QStringLiteral("it needs %1 bytes, %2 bytes are free").arg(c.pages * kPage).arg(freePages * kPage)))
                        << run.err.toStdString();
                } else {
                    EXPECT_TRUE(run.err.contains(platform::messageText(61246, {QDir::toNativeSeparators(c.archive)})))
                        << run.err.toStdString();
                }
            } else {
                platform::ScriptedMessages& shown = messages();
                shown.answer(platform::IdYes);
                ASSERT_TRUE(PrepareRestoreTarget("Voll", "BRIDGE", c.kind));
                EXPECT_FALSE(ExtractArchive("Voll", "BRIDGE", c.archive, c.kind));   // Cancel to 61288
                ASSERT_EQ(shown.shownIds().size(), 2);
                EXPECT_EQ(shown.shownIds().last(), told ? 61288 : 61246);
            }
            EXPECT_EQ(treeBelow(disk.path()), before);
            disk.drain();
        }
    }
    // OK to the space question goes on: the extraction then fails without harm.
    disk.fill(3);
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget("Voll", "BRIDGE", KindWholeProject));
    shown.answer(platform::IdOk);
    EXPECT_FALSE(ExtractArchive("Voll", "BRIDGE", wholeArchive, KindWholeProject));
    EXPECT_EQ(shown.shownIds(), QList<int>({61229, 61288, 61246}));
    EXPECT_EQ(treeBelow(disk.path()), before);
    disk.drain();
    EXPECT_EQ(treeBelow(groupFolder), archived);

    // With room again the restore replaces the project.
    messages().answer(platform::IdYes);
    ASSERT_TRUE(PrepareRestoreTarget("Voll", "BRIDGE", KindWholeProject));
    ASSERT_TRUE(ExtractArchive("Voll", "BRIDGE", wholeArchive, KindWholeProject));
    QString restored;
    qvproj_GetProjectDir("Voll", "BRIDGE", QvTypeFem, restored);
    EXPECT_EQ(treeOf(restored), treeOf(fem));
}

TEST_F(ArchiveDiskFull, MovingTheSavedArchiveOntoAFullDiskFailsAndKeepsTheOldArchive)
{
    // The temporary archive lies on another file system than its target.
    const QString temp = path("qv_temp.dsp");
    ASSERT_TRUE(PackFolder(project, temp, KindWholeProject));
    const QByteArray packed = readAll(temp);
    const QString fresh = disk.path() + "/neu.dsp";
    const QString existing = disk.path() + "/alt.dsp";
    ASSERT_TRUE(writeAll(existing, QByteArray(int(packed.size() / 2), 'a')));
    const Tree before = treeBelow(disk.path());

    struct Case {
        const char* what;
        QString target;
        qint64 freePages;
        int answer;          // to the space question; 0: not asked
        bool tempKept;
    };
    const qint64 pages = pagesOf(packed.size());
    const Case cases[] = {
        {"no room, Cancel", fresh, 0, platform::IdCancel, false},
        {"no room, OK without making room", fresh, 0, platform::IdOk, true},
        {"almost enough, OK", fresh, pages - 1, platform::IdOk, true},
        // The old archive stays until the new one is complete: its space does not count.
        {"room with the old one's space, Cancel", existing, pages - pagesOf(packed.size() / 2) + 1, platform::IdCancel, false},
        {"room with the old one's space, OK", existing, pages - pagesOf(packed.size() / 2) + 1, platform::IdOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(temp, packed));
        disk.fill(int(c.freePages));
        platform::ScriptedMessages& shown = messages();
        shown.answer(c.answer);
        EXPECT_FALSE(MoveArchiveOnto(temp, c.target));
        const QList<int> expected = c.answer == platform::IdOk ? QList<int>{61288, 61294} : QList<int>{61288};
        EXPECT_EQ(shown.shownIds(), expected);
        if (!shown.shown.isEmpty()) {
            EXPECT_TRUE(shown.shown.last().text.contains(QDir::toNativeSeparators(c.target)));
        }
        EXPECT_EQ(QFileInfo::exists(temp), c.tempKept);
        if (c.tempKept) {
            EXPECT_EQ(readAll(temp), packed);
        }
        EXPECT_EQ(treeBelow(disk.path()), before);
        disk.drain();
    }

    // With room the archive replaces the old one without a question.
    ASSERT_TRUE(writeAll(temp, packed));
    platform::ScriptedMessages& shown = messages();
    EXPECT_TRUE(MoveArchiveOnto(temp, existing));
    EXPECT_TRUE(shown.shownIds().isEmpty());
    EXPECT_EQ(readAll(existing), packed);
    EXPECT_FALSE(QFileInfo::exists(temp));
}
