// Restores, packs, copies and deletions killed at known steps (DOSSIER_TEST_HOOKS in a child
// process): the project is the old one or the new one, an older archive survives a killed pack,
// and the next start of either program (or the next operation on the group) leaves no private
// folder behind. Work of a process that still runs is never taken for abandoned.
#include "ArchiveFixture.h"

#include "support/AppProcess.h"
#include "suite/settings/SuiteHome.h"
#include "suite/runtime/TestHooks.h"

#include <QProcess>
#include <QRegularExpression>

using namespace archivetest;
using namespace archive;
using testsupport::buildCabinet;
using testsupport::everything;

namespace {

class InterruptedWork : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        suite::setTestHooks(QByteArray());   // this process is never killed by the hooks of its children
        ASSERT_TRUE(writeAll(project + "/old-only.txt", "old"));
        newArchive = path("new.dsp");
        ASSERT_TRUE(writeAll(newArchive, buildCabinet({{"qv_proj.ini", "[Projekt]\nTitel=Neu\n"},
                                                       {"new.txt", "new"},
                                                       {"FEM\\new model.fem", "new model"}},
                                                      ArchiveRecordSize, MakeArchiveRecord(KindWholeProject, 1))));
        newSection = path("new-fem.dsp");
        ASSERT_TRUE(writeAll(newSection, buildCabinet({{"new model.fem", "new model"}}, ArchiveRecordSize,
                                                      MakeArchiveRecord(qint32(QvTypeFem), 1))));
    }
    void TearDown() override
    {
        qunsetenv("DOSSIER_TEST_HOOKS");
        ArchiveFixture::TearDown();
    }

    // dossier-cli (or the helper) with the hooks set; its exit code (-1 when it was killed).
    testsupport::CliRun run(const QStringList& args, const QByteArray& hooks)
    {
        qputenv("DOSSIER_TEST_HOOKS", hooks);
        const testsupport::CliRun result = testsupport::runCli(args, QString(), fx.root());
        qunsetenv("DOSSIER_TEST_HOOKS");
        return result;
    }
    int helper(const QStringList& args, const QByteArray& hooks)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIREON_HOME", fx.root());
        env.insert("DOSSIER_TEST_HOOKS", QString::fromLatin1(hooks));
        p.setProcessEnvironment(env);
        p.start(WORK_HELPER_PATH, args);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The next start of dossier-cli: any command.
    void startAgain() { ASSERT_EQ(testsupport::runCli({"groups"}, QString(), fx.root()).exitCode, 0); }

    static QStringList privateFolders(const QString& folder) { return everything(folder).filter(QRegularExpression("(^|/)\\.#")); }
    static QStringList journal() { return QDir(suite::userStateFolder() + "/unfinished").entryList(QDir::Files | QDir::Hidden); }
    bool isNewProject() const
    {
        return readAll(project + "/new.txt") == "new" && !QFileInfo::exists(project + "/old-only.txt")
               && readAll(project + "/qv_proj.ini").contains("Titel=Neu");
    }

    QString newArchive;
    QString newSection;
};

} // namespace

TEST_F(InterruptedWork, AKilledRestoreLeavesTheOldOrTheNewProjectAndNothingElseAfterTheNextStart)
{
    const QMap<QString, QByteArray> old = treeOf(project);
    const QMap<QString, QByteArray> oldFem = treeOf(fem);
    const QMap<QString, QByteArray> oldCalc = treeOf(calc);
    enum Outcome { Old, New, OldAfterStart };
    struct Case {
        const char* what;
        bool section;
        QByteArray hooks;
        Outcome outcome;   // right after the kill (OldAfterStart: missing until the next start)
    };
    const Case cases[] = {
        {"project, extracted, not yet swapped", false, "kill-at=restore-extracted", Old},
        {"project, swapped in one step, old copy not yet removed", false, "kill-at=restore-exchanged", New},
        {"project without RENAME_EXCHANGE, old one moved aside", false, "no-rename-exchange,kill-at=restore-old-aside", OldAfterStart},
        {"FEM section, extracted", true, "kill-at=restore-extracted", Old},
        {"FEM section, swapped", true, "kill-at=restore-exchanged", New},
        {"FEM section without RENAME_EXCHANGE, old one moved aside", true, "no-rename-exchange,kill-at=restore-old-aside", OldAfterStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the old project.
        QDir(project).removeRecursively();
        for (auto it = old.begin(); it != old.end(); ++it) ASSERT_TRUE(writeAll(project + '/' + it.key(), it.value()));

        const auto killed = run({"restore", c.section ? newSection : newArchive, kGroup, "BRIDGE", "--yes"}, c.hooks);
        ASSERT_EQ(killed.exitCode, -1) << killed.err.toStdString();
        EXPECT_FALSE(privateFolders(groupFolder).isEmpty()) << "the kill left its private folder";
        EXPECT_FALSE(journal().isEmpty());
        const bool newNow = c.section ? readAll(fem + "/new model.fem") == "new model" : isNewProject();
        EXPECT_EQ(newNow, c.outcome == New);
        if (c.outcome == OldAfterStart) {
            EXPECT_FALSE(QFileInfo::exists(c.section ? fem : project)) << "between the two renames";
        }

        startAgain();
        EXPECT_EQ(privateFolders(groupFolder), QStringList());
        EXPECT_EQ(journal(), QStringList());
        if (c.outcome == New) {
            if (c.section) {
                EXPECT_EQ(treeOf(fem), (QMap<QString, QByteArray>{{"new model.fem", "new model"}}));
                EXPECT_EQ(treeOf(calc), oldCalc) << "the calculation section is untouched";
            } else {
                EXPECT_TRUE(isNewProject());
            }
        } else {
            EXPECT_EQ(treeOf(project), old);
            if (c.section) {
                EXPECT_EQ(treeOf(fem), oldFem);
            }
        }
    }
}

TEST_F(InterruptedWork, AKilledRestoreIntoANewProjectLeavesNoProject)
{
    const auto killed = run({"restore", newArchive, kGroup, "NEU"}, "kill-at=restore-extracted");
    ASSERT_EQ(killed.exitCode, -1);
    EXPECT_FALSE(QFileInfo::exists(groupFolder + "/NEU"));
    startAgain();
    EXPECT_FALSE(QFileInfo::exists(groupFolder + "/NEU"));
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
    // Without the kill the new project is there whole.
    ASSERT_EQ(run({"restore", newArchive, kGroup, "NEU"}, QByteArray()).exitCode, 0);
    EXPECT_EQ(readAll(groupFolder + "/NEU/new.txt"), "new");
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
}

TEST_F(InterruptedWork, TheGroupIsRecoveredBeforeItsNextOperationAndAtTheProgramsStart)
{
    const QMap<QString, QByteArray> old = treeOf(project);
    // Left by another user (no entry in our journal): the next operation on the group finds it.
    ASSERT_EQ(run({"restore", newArchive, kGroup, "BRIDGE", "--yes"}, "no-rename-exchange,kill-at=restore-old-aside").exitCode, -1);
    ASSERT_FALSE(QFileInfo::exists(project));
    for (const QString& entry : journal()) QFile::remove(suite::userStateFolder() + "/unfinished/" + entry);
    startAgain();
    EXPECT_FALSE(QFileInfo::exists(project)) << "a start settles only this user's own work";
    platform::ScriptedMessages& shown = messages();
    shown.answer(platform::IdNo);
    EXPECT_FALSE(PrepareRestoreTarget(kGroup, "BRIDGE", KindWholeProject));
    EXPECT_EQ(shown.shownIds(), QList<int>{61229}) << "the project was back before the question";
    EXPECT_EQ(treeOf(project), old);
    EXPECT_EQ(privateFolders(groupFolder), QStringList());

    // The desktop program settles the journal at its start as dossier-cli does.
    ASSERT_EQ(run({"restore", newArchive, kGroup, "BRIDGE", "--yes"}, "no-rename-exchange,kill-at=restore-old-aside").exitCode, -1);
    ASSERT_FALSE(QFileInfo::exists(project));
    qputenv("DOSSIER_EXIT_AFTER_SHOW", "1");
    auto app = testsupport::startApp();
    qunsetenv("DOSSIER_EXIT_AFTER_SHOW");
    EXPECT_EQ(testsupport::runToEnd(*app), 0);
    EXPECT_EQ(treeOf(project), old);
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
    EXPECT_EQ(journal(), QStringList());

    // What an older version left: the old project renamed aside and its half-made replacement.
    ASSERT_TRUE(QDir().rename(project, groupFolder + "/.#replaced-BRIDGE-0badf00d"));
    ASSERT_TRUE(writeAll(groupFolder + "/.#restore-BRIDGE-12345678/BRIDGE/qv_proj.ini", "half"));
    ASSERT_TRUE(writeAll(groupFolder + "/.#copy-KOPIE-9abcdef0/KOPIE/half.txt", "half"));
    suite::recoverInterruptedWork(groupFolder);
    EXPECT_EQ(treeOf(project), old);
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
}

TEST_F(InterruptedWork, WorkOfALiveProcessIsLeftAlone)
{
    {
        suite::PrivateFolder live;
        ASSERT_TRUE(live.create(groupFolder, "copy", "KOPIE"));
        ASSERT_TRUE(writeAll(live.path() + "/KOPIE/qv_proj.ini", "being copied"));
        startAgain();
        ASSERT_EQ(run({"restore", newArchive, kGroup, "NEU"}, QByteArray()).exitCode, 0);   // an operation on the group
        suite::recoverInterruptedWork(groupFolder);
        EXPECT_EQ(readAll(live.path() + "/KOPIE/qv_proj.ini"), "being copied");
        EXPECT_EQ(journal().size(), 1);
    }
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
    EXPECT_EQ(journal(), QStringList());
}

TEST_F(InterruptedWork, AKilledPackKeepsTheOlderArchive)
{
    const QString out = path("out/BRIDGE.dsp");
    ASSERT_TRUE(QDir().mkpath(path("out")));
    ASSERT_TRUE(PackFolder(fem, out, qint32(QvTypeFem)));
    const QByteArray older = readAll(out);
    ASSERT_TRUE(writeAll(fem + "/more.fem", "more"));
    // Killed once the new archive is complete and signed, before it is renamed over the old one.
    const auto killed = run({"pack", kGroup, "BRIDGE", out, "--section", "4"}, "kill-at=pack-signed");
    ASSERT_EQ(killed.exitCode, -1);
    EXPECT_EQ(readAll(out), older);
    qint32 kind = 0;
    quint8 whole = 0;
    EXPECT_TRUE(ReadArchiveInfo(out, kind, whole));
    startAgain();
    EXPECT_EQ(everything(path("out")), QStringList{"BRIDGE.dsp"});
    EXPECT_EQ(journal(), QStringList());
    // Not killed, the new archive replaces it, signed.
    ASSERT_EQ(run({"pack", kGroup, "BRIDGE", out, "--section", "4"}, QByteArray()).exitCode, 0);
    EXPECT_NE(readAll(out), older);
    EXPECT_TRUE(ReadArchiveInfo(out, kind, whole));
    EXPECT_EQ(kind, qint32(QvTypeFem));
    EXPECT_EQ(everything(path("out")), QStringList{"BRIDGE.dsp"});
}

TEST_F(InterruptedWork, AKilledCopyOrDeletionIsSettledAtTheNextStart)
{
    const QMap<QString, QByteArray> old = treeOf(project);
    ASSERT_EQ(helper({"copy", kGroup, "BRIDGE", kGroup, "KOPIE"}, "kill-at=copy-partly-done"), -1);
    EXPECT_FALSE(QFileInfo::exists(groupFolder + "/KOPIE"));
    EXPECT_FALSE(privateFolders(groupFolder).isEmpty());
    startAgain();
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
    EXPECT_FALSE(QFileInfo::exists(groupFolder + "/KOPIE"));
    ASSERT_EQ(helper({"copy", kGroup, "BRIDGE", kGroup, "KOPIE"}, QByteArray()), 0);
    EXPECT_EQ(treeOf(groupFolder + "/KOPIE").keys(), old.keys());

    // A deletion killed once the project is out of sight is finished.
    ASSERT_EQ(helper({"delete", kGroup, "KOPIE", "0x8000"}, "kill-at=delete-moved"), -1);
    EXPECT_FALSE(QFileInfo::exists(groupFolder + "/KOPIE"));
    EXPECT_FALSE(privateFolders(groupFolder).isEmpty());
    startAgain();
    EXPECT_EQ(privateFolders(groupFolder), QStringList());
    EXPECT_EQ(journal(), QStringList());
    EXPECT_EQ(treeOf(project), old);
}
