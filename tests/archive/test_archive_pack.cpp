// Packing a project, a section and selected positions and restoring them into new projects,
// compared file by file (through the functions and through dossier-cli); our archives read by
// cabextract; links never followed; an abort in the middle of packing.
#include "ArchiveFixture.h"

#include "suite/cabinet/CabinetReader.h"

#include <atomic>
#include <unistd.h>

using namespace archivetest;
using namespace archive;

namespace {

// Adds nothing to the fixture but gives these tests their own suite name.
class ArchivePack : public ArchiveFixture {};

// Lists the files in the order of the names, each position followed by its companion if that
// exists on disk. For P1 and P3 this gives three names, as P3 has no companion.
QStringList selectedFiles(const QMap<QString, QString>& positionFile, const QString& calc, const QStringList& names)
{
    QStringList files;
    for (const QString& n : names) {
        files << positionFile[n];
        QString companion;
        abenv_GetVEBFileName(positionFile[n], 0, companion);
        if (QFileInfo::exists(calc + '/' + companion)) files << companion;
    }
    return files;
}

} // namespace

TEST_F(ArchivePack, RoundTripsOfEveryScopeThroughFunctionsAndCli)
{
    struct Case {
        const char* what;
        bool cli;
        quint32 type;          // KindWholeProject or a section
        QStringList positions; // selected positions (calculation section)
    };
    // Both roads, functions and command line, must pass the same checks below. The last row names
    // P3 before P2, so the order of the selection differs from the order of creation.
    const Case cases[] = {
        {"whole project", false, QvTypeProject, {}},
        {"whole project, cli", true, QvTypeProject, {}},
        {"FEM section", false, QvTypeFem, {}},
        {"calculation section, cli", true, QvTypeCalc, {}},
        {"selected positions", false, QvTypeCalc, {"P1", "P3"}},
        {"selected positions, cli", true, QvTypeCalc, {"P3", "P2"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter goes up in the next line, so the first case uses COPY0 and "archive 0.dsp"
        // but later extracts into "theirs1". Each case has its own target and no restore meets the
        // files of another.
        const QString target = QStringLiteral("COPY%1").arg(n);
        const QString archivePath = path(QStringLiteral("out/archive %1.dsp").arg(n++));
        QDir().mkpath(path("out"));
        const QString source = dir("BRIDGE", c.type);
        const QStringList files = selectedFiles(positionFile, calc, c.positions);
        // The flag expected in the archive: 1 for a whole folder, 0 for a selection.
        const quint8 whole = c.positions.isEmpty() ? 1 : 0;

        if (c.cli) {
            QStringList args{"pack", kGroup, "BRIDGE", archivePath};
            if (c.type != QvTypeProject) args << "--section" << QString::number(c.type);
            if (!c.positions.isEmpty()) args << "--positions" << c.positions.join(',');
            // The third argument hands the command the fixture's suite home, so it sees the same
            // group and project as the functions do.
            const auto run = testsupport::runCli(args, QString(), fx.root());
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            const auto restore = testsupport::runCli({"restore", archivePath, kGroup, target}, QString(), fx.root());
            ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
        } else {
            const bool packed = c.positions.isEmpty() ? PackFolder(source, archivePath, qint32(c.type))
                                                      : PackSelectedFiles(archivePath, source, files, qint32(c.type));
            ASSERT_TRUE(packed);
            // On this road the test takes the steps itself: prepare the target, extract, then
            // repair if the archive asks for it. The single restore command above has to do all of
            // this alone to pass the same comparisons.
            ASSERT_TRUE(PrepareRestoreTarget(kGroup, target, qint32(c.type)));
            ASSERT_TRUE(ExtractArchive(kGroup, target, archivePath, qint32(c.type)));
            // True only for the selected positions on this road. Extracting puts the files in
            // place, and the repair enters them in the position list checked below.
            if (FollowUpOf(qint32(c.type), whole) == RestoreFollowUp::Repair) {
                ASSERT_TRUE(atlsrv_RepairProject(kGroup, dir(target, QvTypeCalc), {}, nullptr));
            }
        }
        qint32 kind = 0;
        quint8 flag = 9;
        ASSERT_TRUE(ReadArchiveInfo(archivePath, kind, flag));
        EXPECT_EQ(kind, qint32(c.type));
        EXPECT_EQ(flag, whole);

        QMap<QString, QByteArray> packed = treeOf(source);
        // The list's lock and index files stay out of every archive (the index is made again).
        const QStringList internal = InternalFileNames();
        // Counted before the removal, so that the difference shows how many internal files the
        // source really had; without them the test would prove nothing about their exclusion.
        const qsizetype before = packed.size();
        packed.removeIf([&](const auto& it) { return internal.contains(QFileInfo(it.key()).fileName()); });
        // The whole project contains the calculation section, so its tree holds the two files as
        // well; the FEM section has no such list.
        if (c.type != QvTypeFem) {
            EXPECT_EQ(before - packed.size(), 2) << "the source has projekt.ini.lck and projekt.ini.idx";
        }
        // Cut down to the selection only after the count above, since the dropped positions would
        // otherwise be counted as internal files.
        if (!c.positions.isEmpty()) {
            QMap<QString, QByteArray> only;
            for (const QString& f : files) only.insert(f, packed.value(f));
            packed = only;
        }
        // cabextract reads every entry as it was.
        const QString theirs = path(QStringLiteral("theirs%1").arg(n));
        const auto cab = testsupport::cabextract({"-q", "-d", theirs, archivePath});
        EXPECT_EQ(cab.exitCode, 0) << cab.output.toStdString();
        EXPECT_FALSE(cab.output.contains("WARNING", Qt::CaseInsensitive)) << cab.output.toStdString();
        // Comparing whole maps catches extra files as well as missing or changed ones.
        EXPECT_EQ(treeOf(theirs), packed);

        const QString restored = dir(target, c.type);
        if (c.positions.isEmpty()) {
            // The target was prepared with standard files, so the restored folder holds more than
            // the archive did. Packed files replace standard ones of the same path.
            QMap<QString, QByteArray> expected = overlay(freshTree(c.type), packed);
            EXPECT_EQ(treeOf(restored), expected);
        } else {
            // The position files came back and the list registers them.
            for (const QString& f : files) EXPECT_EQ(readAll(restored + '/' + f), packed.value(f)) << f.toStdString();
            QList<AtlsrvPosInfo> entries;
            int count = 0;
            ASSERT_TRUE(atlsrv_GetPosList_Ex(kGroup, target, entries, count, nullptr));
            QStringList names;
            for (const AtlsrvPosInfo& e : entries) names << e.name;
            // Both lists are sorted because the order of the position list is not what is tested:
            // P3,P2 is compared as P2,P3.
            names.sort();
            QStringList wanted = c.positions;
            wanted.sort();
            EXPECT_EQ(names, wanted);
        }
        EXPECT_EQ(testsupport::everything(groupFolder).filter(".#").size(), 0) << "no staging folder is left";
    }
}

TEST_F(ArchivePack, CliRefusesWhatItCannotPack)
{
    const QString out = path("x.dsp");
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
    };
    // Exit 2 stands for a call that is wrong in form, exit 1 for a well-formed call that cannot be
    // carried out. "P1,P9" shows that one unknown position refuses the whole selection rather than
    // packing the rest.
    const Case cases[] = {
        {"positions without a section", {"pack", kGroup, "BRIDGE", out, "--positions", "P1"}, 2},
        {"too few arguments", {"pack", kGroup, "BRIDGE"}, 2},
        {"unknown option", {"pack", kGroup, "BRIDGE", out, "--all"}, 2},
        {"no such project", {"pack", kGroup, "NOPE", out}, 1},
        {"no such section type", {"pack", kGroup, "BRIDGE", out, "--section", "12345"}, 1},
        {"a section the project lacks", {"pack", kGroup, "BRIDGE", out, "--section", "32"}, 1},
        {"no such position", {"pack", kGroup, "BRIDGE", out, "--section", "1", "--positions", "P1,P9"}, 1},
        {"restore without its project", {"restore", out, kGroup}, 2},
        {"restore of no archive", {"restore", path("missing.dsp"), kGroup, "NEW"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = testsupport::runCli(c.args, QString(), fx.root());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        // All rows share this path, so it is checked after each one: a file left behind is
        // reported under the row that made it.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(ArchivePack, SymbolicLinksAreNotFollowedOutOfThePackedFolder)
{
    const QString outside = path("outside");
    ASSERT_TRUE(writeAll(outside + "/secret.txt", "secret"));
    // One link leads to a folder and the other to a file, as a walk through the folder could
    // follow either.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(fem + "/linked").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/secret.txt").constData(), QFile::encodeName(fem + "/secret.lnk").constData()), 0);
    const QString whole = path("fem.dsp");
    ASSERT_TRUE(PackFolder(fem, whole, QvTypeFem));
    const QString some = path("some.dsp");
    // Here the links are named outright, so the rule must hold for chosen names and not only for
    // entries met during the walk. The folder Lastfälle is given by name and packed with its
    // content.
    ASSERT_TRUE(PackSelectedFiles(some, fem, {"Modell 1.fem", "linked", "secret.lnk", "Lastfälle"}, QvTypeFem));
    CabinetReader reader;
    ASSERT_TRUE(reader.list(whole));
    EXPECT_EQ(reader.entryNames(), QStringList({"Lastfälle/LF 1.txt", "Modell 1.fem", "Modell 1.res"}));
    ASSERT_TRUE(reader.list(some));
    // A selection keeps the order it was given in, so Modell 1.fem comes first here while the
    // whole section above starts with the Lastfälle folder.
    EXPECT_EQ(reader.entryNames(), QStringList({"Modell 1.fem", "Lastfälle/LF 1.txt"}));
    // The sizes follow the same rule as the packing: links add nothing, so the section is 240006
    // bytes. In the selection below the missing name also counts as 0, which leaves 150006.
    EXPECT_EQ(GetFolderSize(fem), 150000.0 + 90000.0 + 6.0);
    EXPECT_EQ(GetFilesSize(fem, {"Modell 1.fem", "linked", "secret.lnk", "Lastfälle", "missing"}), 150000.0 + 6.0);
    // A name that leads out of the folder is not packed at all.
    EXPECT_FALSE(PackSelectedFiles(path("out.dsp"), fem, {"../BRIDGE/qv_proj.ini"}, QvTypeFem));
    EXPECT_FALSE(QFileInfo::exists(path("out.dsp")));
}

TEST_F(ArchivePack, TheMarksOfOpenWindowsStayOut)
{
    // A window on another workstation has the section open: its mark is no part of the section.
    ASSERT_TRUE(writeAll(fem + "/.#open/cad-07-812-1", "[Lock]\nUser=petrov\nHost=cad-07\nPid=812\n"));
    const QString whole = path("fem.dsp");
    ASSERT_TRUE(PackFolder(fem, whole, QvTypeFem));
    CabinetReader reader;
    ASSERT_TRUE(reader.list(whole));
    // The mark under .#open is absent, while the three files of the section are listed as usual.
    EXPECT_EQ(reader.entryNames(), QStringList({"Lastfälle/LF 1.txt", "Modell 1.fem", "Modell 1.res"}));
    // a section that holds nothing else has nothing to pack (not an archive without files)
    const QString empty = dir("BRIDGE", QvTypeWord);
    // The project was made with the calculation and FEM sections only, so the folder for this one
    // is created here.
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(writeAll(empty + "/.#open/cad-07-812-2", "[Lock]\nUser=petrov\nHost=cad-07\nPid=812\n"));
    platform::ScriptedMessages& shown = messages();
    EXPECT_FALSE(PackFolder(empty, path("empty.dsp"), QvTypeWord));
    // The whole list is compared, so the refusal must show exactly one message.
    EXPECT_EQ(shown.shownIds(), QList<int>{61282});
}

TEST_F(ArchivePack, AbortInTheMiddleOfPackingLeavesNoArchive)
{
    // The abort is set at the first progress report, after the first file of the project: it takes
    // effect at the next file whatever the speed of the machine.
    ASSERT_TRUE(writeAll(fem + "/big.bin", testsupport::noise(6 << 20, 5)));
    PackJob job;
    job.archivePath = path("aborted.dsp");
    job.folder = project;
    // The total is taken after big.bin was written, so it includes its 6291456 bytes (6 << 20).
    job.totalBytes = GetFolderSize(project);
    // Atomic, so that the callback may run on another thread than the test.
    std::atomic<bool> abort{false};
    std::atomic<qint64> lastSeen{0};
    std::atomic<bool> decreasing{false};
    const int result = RunPackHeadless(job, [&](qint64 done) {
        // Compared before lastSeen is overwritten, otherwise a step backwards could not be
        // noticed.
        if (done < lastSeen.load()) decreasing = true;
        lastSeen = done;
        // A report of 0 bytes does not set the abort, so at least some data has been packed when
        // it takes effect.
        if (done > 0) abort = true;
    }, &abort);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(decreasing.load());
    // Stopping short of the total proves that the abort cut the work and did not merely change the
    // result at the end.
    EXPECT_LT(lastSeen.load(), qint64(job.totalBytes));
    EXPECT_FALSE(QFileInfo::exists(job.archivePath));
    // The search by part of the name also finds a temporary file that carries the archive's name
    // with an addition.
    EXPECT_EQ(testsupport::everything(fx.root()).filter("aborted").size(), 0);

    // The installed runner decides; its end value other than 1 leaves the archive unsigned and absent.
    int calls = 0;
    // This runner writes nothing and returns 0. It checks that PackFolder passes on the folder and
    // the size already worked out.
    SetPackRunner([&](const PackJob& j) {
        ++calls;
        EXPECT_EQ(j.folder, fem);
        EXPECT_EQ(j.totalBytes, GetFolderSize(fem));
        return 0;
    });
    EXPECT_FALSE(PackFolder(fem, path("never.dsp"), QvTypeFem));
    // The runner refers to local variables of this test, so it must be taken out before they go
    // out of scope; later tests would otherwise call it too.
    SetPackRunner({});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFileInfo::exists(path("never.dsp")));
    // An archive that cannot be opened ends with -1.
    job.archivePath = path("no-such-folder/x.dsp");
    // The job still has the valid folder and size from above and only its archive path is bad, so
    // -1 can be told from the 0 of an abort.
    EXPECT_EQ(RunPackHeadless(job, {}), -1);
}
