// Converting old-version data: one table of stories (the old tree, the old and new type, the
// user's answers -> the result, the messages shown, the new section's tree, what is left of the
// old data, the projects made), then the cases a table row cannot hold (a live holder of the
// source, links, cancel, the calculation repair).
#include "Common/Convert.h"
#include "platform/MessageService.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Every file and folder below folder (folders with a trailing "/"), sorted; links as "name@".
QStringList tree(const QString& folder)
{
    QStringList names;
    if (!QFileInfo(folder).isDir()) return {"<none>"};
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString relative = pending.takeFirst();
        const QDir dir(relative.isEmpty() ? folder : folder + '/' + relative);
        for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
            const QString name = relative.isEmpty() ? e.fileName() : relative + '/' + e.fileName();
            // Tested before isDir(), which follows links: a link to a folder would otherwise be
            // walked into and the files outside listed as if they were part of the tree.
            if (e.isSymLink()) names.append(name + '@');
            else if (e.isDir()) {
                names.append(name + '/');
                pending.append(name);
            } else {
                names.append(name);
            }
        }
    }
    // Sorted by character code, which the expected lists must match: # before digits, capitals
    // before small letters, as in "#lock.qvs.txt", "B.DOC", "a.doc".
    names.sort();
    return names;
}

// The new-project dialog answered from a list of names; each project is made with the section
// asked for. Progress cancels at a given step.
class ScriptedUi : public convert::CConvertUi {
public:
    QStringList names;         // the projects made, in order (the first for the new section)
    QStringList made;
    QStringList planes;
    QStringList captions;
    int cancelAtStep = 0;      // 0: never
    int steps = 0;
    QStringList opened;

    int NewProject(QString& group, QString& project, quint32 type, const QString& caption,
                   const QString& plane) override
    {
        captions.append(caption);
        planes.append(plane);
        if (names.isEmpty()) return 0;
        QvProjectRecord record;
        record.name = names.takeFirst();
        record.sectionMask = type;
        QString error;
        if (!qvproj_CreateProject(group, record, error)) return 0;
        project = record.name;
        made.append(project);
        return 1;
    }
    // Steps are counted when a cancel is set. With cancelAtStep 3 the calls compare 1 < 3, 2 < 3
    // and 3 < 3, so the third call is the first to return false.
    bool Step() override { return cancelAtStep == 0 || ++steps < cancelAtStep; }
    void OpenSection(quint32 type, const QString& folder, const QString& project, const QString&) override
    {
        opened.append(QStringLiteral("%1 %2 %3").arg(type).arg(project, QFileInfo(folder).fileName()));
    }
};

struct Story {
    const char* name;
    QList<QPair<QString, QByteArray>> files;   // relative to the old folder
    quint32 oldType;
    quint32 newType;
    QList<int> answers;        // to the questions, in order
    int failAtFile;            // the copier fails at this file (1-based); 0 never
    bool femBuilder;
    bool converted;
    QList<int> messages;       // ids shown, in order
    QStringList target;        // the new section's tree
    QStringList source;        // what is left of the old folder ("<none>": removed)
    QStringList made;          // projects made
    // Compared only when made has a second project; {} then means that its section exists and is
    // empty.
    QStringList planeTree;     // the plane project's Drafta section ({} when none)
};

const QByteArray kData("data");

QList<QPair<QString, QByteArray>> files(const QStringList& names)
{
    QList<QPair<QString, QByteArray>> list;
    for (const QString& n : names) list.append({n, kData + n.toUtf8()});
    return list;
}

class Convert : public ::testing::Test {
protected:
    // The descriptor builder and the file copier are global to the conversion, so both start out
    // empty here, whatever a previous test has set.
    void SetUp() override
    {
        fixture.addGroup("Bau");
        messages = &platform::installScriptedMessages();
        convert::setFemDescriptorBuilder({});
        convert::setFileCopierForTesting({});
    }
    // Lambdas set by the tests capture local variables by reference, so they must be taken out
    // before a later test could call them.
    void TearDown() override
    {
        convert::setFemDescriptorBuilder({});
        convert::setFileCopierForTesting({});
        platform::setMessagePresenter(nullptr);
    }
    // Adds to Alt/old and clears nothing, so a test that calls it more than once has to remove Alt
    // first. The mkpath covers an empty list, for which no file would create the folder.
    QString writeTree(const QList<QPair<QString, QByteArray>>& tree)
    {
        for (const auto& [name, content] : tree) fixture.writeFile("Alt/old/" + name, content);
        QDir().mkpath(fixture.path("Alt/old"));
        return fixture.path("Alt/old");
    }
    QString section(const QString& project, quint32 type)
    {
        QString folder;
        qvproj_GetProjectDir("Bau", project, type, folder);
        return folder;
    }

    testsupport::SuiteFixture fixture;
    platform::ScriptedMessages* messages = nullptr;
};

// The rows run inside one test, so SetUp runs once for all of them and the loop itself has to
// reset folders, projects, messages and hooks before each row.
TEST_F(Convert, Stories)
{
    const QStringList noPlane;
    // clang-format off
    const Story stories[] = {
        {"old calculation folder with positions, No keeps nothing",
         files({"posiverz.qvs", "A1.POS", "b2.pos", "note.txt"}), QvTypeCalcOld, QvTypeCalc, {platform::IdNo}, 0, false,
         false, {61241, 56}, {}, {"A1.POS", "b2.pos", "note.txt", "posiverz.qvs"}, {"NEU"}, noPlane},
        {"old calculation folder without positions converts and may go",
         files({"posiverz.qvs", "qv_proj.ini"}), QvTypeCalcOld, QvTypeCalc, {platform::IdYes}, 0, false,
         true, {61238}, {"projekt.ini", "projekt.ini.idx", "projekt.ini.lck"}, {"<none>"}, {"NEU"}, noPlane},
        {"documents: every file but the project's own, the old ones deleted on Yes",
         files({"a.doc", "B.DOC", "qv_proj.ini", "#lock.qvs.txt"}), 0, QvTypeWord, {platform::IdYes}, 0, false,
         true, {61238}, {"#lock.qvs.txt", "B.DOC", "a.doc"}, {"<none>"}, {"NEU"}, noPlane},
        {"the fifth file fails: the four copies go, nothing else is touched",
         files({"1.doc", "2.doc", "3.doc", "4.doc", "5.doc", "6.doc"}), 0, QvTypeWord, {}, 5, false,
         false, {41, 56}, {}, {"1.doc", "2.doc", "3.doc", "4.doc", "5.doc", "6.doc"}, {"NEU"}, noPlane},
        {"old calculation format: copied, #info dropped",
         files({"posiverz.qvs", "#info", "A1.pos"}), 0, QvTypeCalcOld, {platform::IdNo}, 0, false,
         true, {61238}, {"A1.pos", "posiverz.qvs"}, {"#info", "A1.pos", "posiverz.qvs"}, {"NEU"}, noPlane},
        {"Drafta planes P1 and AB: AB moves into a project of its own, DFP1 goes",
         files({"DFP1", "DFP10001.DAT", "DFAB", "DFAB0001.DAT", "dfab0002.dat", "DFX", "legend.txt"}), 0, QvTypeDrafta,
         {platform::IdOk, platform::IdNo}, 0, false,
         true, {61, 61238}, {"DFP10001.DAT", "DFX", "legend.txt"},
         {"DFAB", "DFAB0001.DAT", "DFP1", "DFP10001.DAT", "DFX", "dfab0002.dat", "legend.txt"}, {"NEU", "NEU-AB"},
         {"DFp10001.DAT", "dfp10002.dat"}},
        {"Drafta: two files of one plane that differ in case only fail, nothing stays",
         files({"DFab0001", "DFAB0001", "DFP10001"}), 0, QvTypeDrafta, {platform::IdOk}, 0, false,
         false, {61, 41, 56}, {}, {"DFAB0001", "DFP10001", "DFab0001"}, {"NEU", "NEU-AB"}, {}},
        {"FEM without its library: refused before a project is made",
         files({"m.ds"}), 0, QvTypeFem, {}, 0, false,
         false, {56}, {"<none>"}, {"m.ds"}, {}, noPlane},
        {"FEM: result folders whole (nested too), information files rebuilt",
         files({"m.ds", "m.fem", "m.erg/r1.res", "m.erg/deep/r2.res", "m.UNT/u.txt", "m.cad/c.dxf", "other/x.txt"}),
         0, QvTypeFem, {platform::IdYes}, 0, true,
         true, {61238},
         {"m.UNT/", "m.UNT/u.txt", "m.cad/", "m.cad/c.dxf", "m.ds", "m.erg/", "m.erg/deep/", "m.erg/deep/r2.res",
          "m.erg/r1.res", "m.fem"},
         {"other/", "other/x.txt"}, {"NEU"}, noPlane},
    };
    // clang-format on
    for (const Story& story : stories) {
        SCOPED_TRACE(story.name);
        // writeTree() only adds files, so what the row before left behind would turn up in this
        // row's trees.
        QDir(fixture.path("Alt")).removeRecursively();
        for (const QString& p : {QStringLiteral("NEU"), QStringLiteral("NEU-AB")}) qvproj_DeleteProject("Bau", p, QvTypeProject);
        // shownIds() is compared as a whole below, so each row needs a presenter that has shown
        // nothing yet.
        messages = &platform::installScriptedMessages();
        for (int a : story.answers) messages->answer(a);
        int copies = 0;
        if (story.failAtFile)
            convert::setFileCopierForTesting([&](const QString& from, const QString& to) {
                if (++copies == story.failAtFile) return 3;
                return QFile::copy(from, to) ? 0 : 1;
            });
        else
            convert::setFileCopierForTesting({});
        QStringList built;
        if (story.femBuilder)
            convert::setFemDescriptorBuilder([&](const QString& folder, QString&) {
                built.append(folder);
                QFile ds(folder + "/m.ds");
                return ds.open(QIODevice::WriteOnly) && ds.write("[rebuilt]") > 0;
            });
        else
            convert::setFemDescriptorBuilder({});

        const QString old = writeTree(story.files);
        ScriptedUi ui;
        ui.names = {"NEU", "NEU-AB"};
        QString group = "Bau";
        QString project;
        convert::ConvertReport report;
        // the new section stays locked while the data arrives
        if (story.failAtFile)
            convert::setFileCopierForTesting([&](const QString& from, const QString& to) {
                // The folder of the target file is the section itself because the failing row has
                // flat files; with nested files this would ask for a lock in a subfolder.
                EXPECT_EQ(suite::ProjectLock::inspect(QFileInfo(to).absolutePath()), suite::ProjectLock::Ours);
                // Counted before the comparison: failAtFile 5 lets four real copies through and
                // refuses the fifth. 0 means copied, so the 3 is a failure.
                if (++copies == story.failAtFile) return 3;
                return QFile::copy(from, to) ? 0 : 1;
            });
        const bool done = convert::ConvertProject(group, project, old, story.oldType, story.newType, true, ui, &report);

        EXPECT_EQ(done, story.converted) << report.reason.toStdString();
        EXPECT_EQ(report.converted, story.converted);
        // The ids must match exactly and in order: a failed copy gives 41 and then 56, while a
        // finished conversion ends with 61238.
        EXPECT_EQ(messages->shownIds(), story.messages);
        EXPECT_EQ(ui.made, story.made);
        if (!story.made.isEmpty()) {
            EXPECT_EQ(tree(section("NEU", story.newType)), story.target);
        }
        EXPECT_EQ(tree(old), story.source);
        if (story.made.size() > 1) {
            // The plane's files arrive renamed to plane p1, the rest of the name keeping its case:
            // DFAB0001.DAT becomes DFp10001.DAT and dfab0002.dat becomes dfp10002.dat, while the
            // bare DFAB is left out. This is why DFab0001 and DFAB0001 cannot both be converted:
            // each would become DFp10001.
            EXPECT_EQ(tree(section("NEU-AB", QvTypeDrafta)), story.planeTree);
        }
        if (story.converted) {
            // Exactly one opening, that of NEU with its own section; the extra project of a plane
            // is made and filled but not opened.
            EXPECT_EQ(ui.opened, QStringList{QStringLiteral("%1 NEU %2").arg(story.newType).arg(QFileInfo(report.sectionFolder).fileName())});
            EXPECT_FALSE(QFileInfo::exists(report.sectionFolder + "/#lock.qvs"));
        } else {
            EXPECT_TRUE(ui.opened.isEmpty());
        }
        if (story.femBuilder && story.converted) {
            EXPECT_EQ(built, QStringList{section("NEU", QvTypeFem)});
            // 9 is the length of "[rebuilt]"; an m.ds that was merely copied would have the 8
            // bytes of "datam.ds". So the builder has to run after the copying.
            EXPECT_EQ(QFile(section("NEU", QvTypeFem) + "/m.ds").size(), 9);
        }
        // the old folder's lock is given back on every road
        if (QFileInfo(old).isDir()) {
            EXPECT_EQ(suite::ProjectLock::inspect(old), suite::ProjectLock::Free);
        }
    }
}

// The files belong to three planes, p1, cd and ab. p1 stays in the new project, and each of the
// other two needs an OK and a new-project dialog of its own. They are asked for as ab, then cd,
// although cd was written first.
TEST_F(Convert, TheCaptionsAndThePlaneOfEachNewProjectAreThoseOfTheDialogs)
{
    const QString old = writeTree(files({"DFP10001", "DFcd0001", "DFab0001"}));
    messages->answer(platform::IdOk);
    messages->answer(platform::IdOk);
    ScriptedUi ui;
    ui.names = {"NEU", "N-AB", "N-CD"};
    QString group = "Bau", project = "Vorschlag";
    convert::ConvertReport report;
    ASSERT_TRUE(convert::ConvertProject(group, project, old, 0, QvTypeDrafta, false, ui, &report));
    EXPECT_EQ(ui.captions, (QStringList{platform::messageText(61224), platform::messageText(61223),
                                        platform::messageText(61223)}));
    EXPECT_EQ(ui.planes, (QStringList{"", "ab", "cd"}));
    ASSERT_EQ(report.planes.size(), 2);
    EXPECT_EQ(report.planes[0].project, "N-AB");
    EXPECT_EQ(report.planes[1].project, "N-CD");
    // project goes in as "Vorschlag" and comes out as the name of the main project; the plane
    // projects are listed in report.planes and do not overwrite it.
    EXPECT_EQ(project, "NEU");
    // message 61 names the folder and the plane
    EXPECT_TRUE(messages->shown[0].text.contains(old));
    EXPECT_TRUE(messages->shown[0].text.contains("ab"));
}

TEST_F(Convert, ASourceHeldByAnotherWorkstationIsNamedAndNothingIsMade)
{
    const QString old = writeTree(files({"a.doc"}));
    // Starts from this process's own owner so that the remaining fields are filled; the different
    // host and user make the lock Held instead of Ours.
    suite::LockOwner other = suite::ProjectLock::currentOwner();
    other.host = "werk-7";
    other.user = "kollege";
    ASSERT_TRUE(suite::ProjectLock::writeLock(old, other));
    ScriptedUi ui;
    // A name is on offer, so an empty ui.made below does not come from a dialog that had no name
    // to give.
    ui.names = {"NEU"};
    QString group = "Bau", project;
    convert::ConvertReport report;
    EXPECT_FALSE(convert::ConvertProject(group, project, old, 0, QvTypeWord, true, ui, &report));
    // The message with id 0 carries the lock's owner as user@host; 56 follows it, as in the other
    // conversions that fail.
    ASSERT_EQ(messages->shownIds(), (QList<int>{0, 56}));
    EXPECT_TRUE(messages->shown[0].text.contains("kollege@werk-7")) << messages->shown[0].text.toStdString();
    EXPECT_TRUE(ui.made.isEmpty());
    EXPECT_EQ(suite::ProjectLock::inspect(old), suite::ProjectLock::Held);   // still the other's
}

TEST_F(Convert, ANewProjectWithoutTheSectionIsNamedAndNothingIsCopied)
{
    // The dialog's user took the section out of the new project.
    class WithoutSection : public ScriptedUi {
    public:
        // Returns 1 like a normal success, but the mask holds the calculation section while the
        // conversion asked for QvTypeWord, so the gap can be noticed only after the dialog.
        int NewProject(QString& group, QString& project, quint32, const QString&, const QString&) override
        {
            QvProjectRecord record;
            record.name = "NEU";
            record.sectionMask = QvTypeCalc;
            QString error;
            if (!qvproj_CreateProject(group, record, error)) return 0;
            project = record.name;
            return 1;
        }
    } ui;
    const QString old = writeTree(files({"a.doc"}));
    QString group = "Bau", project;
    convert::ConvertReport report;
    EXPECT_FALSE(convert::ConvertProject(group, project, old, 0, QvTypeWord, true, ui, &report));
    ASSERT_EQ(messages->shownIds(), (QList<int>{59, 56}));
    EXPECT_EQ(messages->shown[0].text, platform::messageText(59, {"NEU", "Bau", "Документы"}));
    EXPECT_EQ(suite::ProjectLock::inspect(old), suite::ProjectLock::Free);
}

TEST_F(Convert, LinksAreNeitherCopiedNorFollowedWhenTheOldDataIsDeleted)
{
    // Both links lead here, one to this file and one to its folder. If deleting followed either of
    // them, the file would be lost.
    const QString outside = fixture.writeFile("outside/canary.txt", "alive");
    const QString old = writeTree(files({"a.doc", "m.erg/r.res"}));
    // One link leads to a folder and is named like a FEM result folder, so its name alone would
    // qualify it for copying; the other leads to a file and lies inside the real result folder
    // m.erg.
    ASSERT_EQ(::symlink(QFileInfo(outside).absolutePath().toUtf8().constData(), (old + "/linked.erg").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (old + "/m.erg/canary.res").toUtf8().constData()), 0);
    // Some builder must be set or FEM is refused. This one writes nothing, so the new section
    // holds just what was copied.
    convert::setFemDescriptorBuilder([](const QString&, QString&) { return true; });
    messages->answer(platform::IdYes);
    ScriptedUi ui;
    ui.names = {"NEU"};
    QString group = "Bau", project;
    ASSERT_TRUE(convert::ConvertProject(group, project, old, 0, QvTypeFem, true, ui));
    EXPECT_EQ(tree(section("NEU", QvTypeFem)), (QStringList{"a.doc", "m.erg/", "m.erg/r.res"}));
    EXPECT_EQ(testsupport::readAll(outside), QByteArray("alive"));
    // what was copied went; the links stay where they were, and so does their folder
    EXPECT_EQ(tree(old), (QStringList{"linked.erg@", "m.erg/", "m.erg/canary.res@"}));
}

TEST_F(Convert, CancelUndoesEveryCopyAndKeepsTheOldData)
{
    const QString old = writeTree(files({"1.doc", "2.doc", "3.doc"}));
    ScriptedUi ui;
    ui.names = {"NEU"};
    ui.cancelAtStep = 3;   // after the third copy
    QString group = "Bau", project;
    convert::ConvertReport report;
    EXPECT_FALSE(convert::ConvertProject(group, project, old, 0, QvTypeWord, true, ui, &report));
    EXPECT_TRUE(report.cancelled);
    // 56 stands alone: the question whether the old data may be deleted, 61238, is not asked after
    // a cancel.
    EXPECT_EQ(messages->shownIds(), QList<int>{56});
    EXPECT_EQ(tree(section("NEU", QvTypeWord)), QStringList{});
    EXPECT_EQ(tree(old), (QStringList{"1.doc", "2.doc", "3.doc"}));
}

TEST_F(Convert, ANewSectionInsideTheOldDataIsRefusedBeforeAnythingIsCopied)
{
    const QString old = writeTree(files({"a.doc"}));
    ScriptedUi ui;
    ui.names = {"NEU"};
    // Used as a path, the group puts the section at old/NEU/Dokumente, inside the folder being
    // converted, where deleting the old data could take the new data with it.
    QString group = old;   // a group typed as the old folder's path
    QString project;
    EXPECT_FALSE(convert::ConvertProject(group, project, old, 0, QvTypeWord, true, ui));
    EXPECT_EQ(messages->shownIds(), (QList<int>{0, 56}));
    // The project was already made when the refusal came, hence a section that exists and is
    // empty. The whole old folder is not compared, since it now contains the new project too.
    EXPECT_EQ(tree(old + "/NEU/Dokumente"), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(old + "/a.doc"));
}

TEST_F(Convert, TheConvertedCalculationSectionIsRepairedFromItsPositionFiles)
{
    // No position list comes with these files, so the names and titles expected below have to come
    // from Pos= and Titel= in each file.
    const QString old = writeTree({{"A1.vt8", "[Position]\nPos=A1\nTitel=Platte\nProg=v8\nStatus=0\n"},
                                   {"B7.vt8", "[Position]\nPos=B7\nTitel=Balken\nProg=v8\nStatus=0\n"}});
    ScriptedUi ui;
    ui.names = {"NEU"};
    QString group = "Bau", project;
    ASSERT_TRUE(convert::ConvertProject(group, project, old, 0, QvTypeCalc, false, ui));
    QList<AtlsrvPosInfo> entries;
    int count = 0;
    ASSERT_TRUE(atlsrv_GetPosList_Ex("Bau", "NEU", entries, count, nullptr));
    QStringList names;
    for (const AtlsrvPosInfo& e : entries) names.append(e.name + ' ' + e.title);
    names.sort();
    EXPECT_EQ(names, (QStringList{"A1 Platte", "B7 Balken"}));
}

TEST_F(Convert, PlaneOfAFileName)
{
    // The plane is the two characters after DF, in small letters, and DF itself matches in either
    // case. A name that is too short gives "", as DFa with one character left, and so does another
    // prefix. Characters such as * and ? pass through unchanged.
    const QList<QPair<QString, QString>> cases{
        {"DFab0001.dat", "ab"}, {"dfAB", "ab"}, {"DFP10001", "p1"}, {"DFa", ""}, {"DF", ""}, {"XFab01", ""},
        {"DF*?x", "*?"},
    };
    for (const auto& [name, plane] : cases) EXPECT_EQ(convert::planeOf(name), plane) << name.toStdString();
}

} // namespace
