// The windows open at the end come back at the next start; the application's project commands
// work on the current project of the recent list.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"

#include "app/Dossier.h"
#include "archive/ArchiveRoads.h"
#include "platform/MessageService.h"
#include "sections/CommandRouter.h"
#include "sections/CommandTable.h"
#include "suite/settings/IniFile.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/PathMapping.h"
#include "suite/runtime/Programs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace fixture;

namespace {

// The recording main window of the section tests as the application's main window.
class TestAppFrame : public RecordingFrame<CMainFrameHost> {
public:
    // A fixed size keeps the tests independent of the display they run on. The empty overrides
    // below drop the placement and background calls, as there is no real window to apply them to.
    QSize screenSize() const override { return {1024, 768}; }
    void setNormalRect(const app::WinRect&) override {}
    void showWindow(int) override {}
    void reloadBackgroundOption() override {}
};

// Members are destroyed in reverse order: the host goes before the application, and the suite with
// its folders and profile goes last. mainFrame only points at the frame that the application owns.
class OpenWindowsTest : public ::testing::Test {
protected:
    // The group must exist before the project is added to it. The tests write window lists and
    // options straight into the profile file, so an empty profile path stops the setup here.
    void SetUp() override
    {
        suite.addGroup("Bau");
        projectFolder = suite.addProject("Bau", "P", QvTypeCalc | QvTypeWord);
        app.LocateProfile(false);
        profile = app.profilePath();
        ASSERT_FALSE(profile.isEmpty());
        auto frame = std::make_unique<TestAppFrame>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards
        // and the tests still read what the frame recorded.
        mainFrame = frame.get();
        app.attachMainFrame(std::move(frame));
        // Each pair is a template's resource and its section type. 0x8000 is the project page, 32
        // the documents and 1 the ВЕЛТРА section, the three kinds that the tests below open.
        for (auto [resource, type] : {std::pair{82, 0x8000}, {88, 0}, {108, 32}, {109, 1}}) {
            CRegisteredTemplate entry;
            entry.resourceId = resource;
            entry.sectionType = type;
            entry.impl = std::make_unique<CProjDocTemplate>(resource, type, testDocs());
            app.docManager().AddDocTemplate(std::move(entry));
        }
        platform::installScriptedMessages();
    }
    // Runs the closes still posted while the host and the application both exist; the members are
    // destroyed only after TearDown.
    void TearDown() override { host.handlePostedCloses(); }

    QString folder(quint32 type) const
    {
        QString f;
        qvproj_GetProjectDir("Bau", "P", type, f);
        return f;
    }
    QStringList titles() const   // the open windows, the active one first
    {
        QStringList list;
        for (CProjFrame* f : host.FramesInWindowOrder()) list.append(f->GetActiveDocument()->GetTitle());
        return list;
    }
    // Reads the keys 1, 2, 3 and so on until a read returns a code other than 0, so the first gap
    // ends the list. An entry left under key 9 behind three windows would not show up here and has
    // to be checked on its own.
    QStringList storedWindows() const
    {
        QStringList list;
        for (int i = 1;; ++i) {
            QString value;
            if (ini_read_string(profile, "Geoeffnete", QString::number(i), value) != 0) return list;
            list.append(value);
        }
    }
    // The route has no document in front and the application as its only target, so the answer
    // comes from the application's own command rules.
    bool enabled(int id) { return CCommandRouter::Update({nullptr, {&app}}, id).m_bEnabled; }

    testsupport::SuiteFixture suite;
    QString projectFolder;
    QString profile;
    CDossierApp app;
    TestFrameHost host;
    TestAppFrame* mainFrame = nullptr;
};

TEST_F(OpenWindowsTest, ClosingAllStoresTheWindowsAndTheNextStartReopensThemActiveOnTop)
{
    ASSERT_TRUE(app.OpenProjectSection(QvTypeProject, projectFolder, "P", "Bau"));
    ASSERT_TRUE(app.OpenProjectSection(QvTypeWord, folder(QvTypeWord), "P", "Bau"));
    ASSERT_TRUE(app.OpenProjectSection(QvTypeCalc, folder(QvTypeCalc), "P", "Bau"));
    ini_write_string(profile, "Geoeffnete", "9", "Alt (Bau)");   // an old list goes entirely

    ASSERT_TRUE(app.docManager().CloseAllDocuments(false));
    // Objects released with deleteLater go away only when their DeferredDelete event is delivered.
    // No event loop runs here, so the events are sent by hand before the frames are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.frames.empty());
    // The active window first, then the host's window order.
    const QStringList expected{"P (Bau) : ВЕЛТРА", "P (Bau)", "P (Bau) : Документы"};
    // The sections were opened as project page, documents, ВЕЛТРА. The last one is active and is
    // stored first, and the other two follow in the order they were opened.
    EXPECT_EQ(storedWindows(), expected);
    QString old;
    EXPECT_NE(ini_read_string(profile, "Geoeffnete", "9", old), 0);

    app.OpenLastWindows();
    // All three titles read the same, so they prove only the number of windows. The section
    // folders compared next tell which window is which.
    EXPECT_EQ(titles(), (QStringList{"P (Bau)", "P (Bau)", "P (Bau)"}));
    QStringList folders;
    for (CProjFrame* f : host.FramesInWindowOrder()) folders.append(f->GetActiveDocument()->m_szSectionDir);
    // The first entry of the stored list is in front again. The two behind it come back swapped:
    // stored as project page then documents, they now stand as documents then project page.
    EXPECT_EQ(folders, (QStringList{folder(QvTypeCalc), folder(QvTypeWord), projectFolder}));
    EXPECT_EQ(host.active->GetActiveDocument()->m_szSectionDir, folder(QvTypeCalc));
}

TEST_F(OpenWindowsTest, WindowsOfASharedSettingsFileReopenThroughThePathMappingAndAreStoredBack)
{
    // A project outside the registered groups, named by a Windows installation's path.
    const QString mounted = suite.path("mnt/projekte");
    // The folder is not a registered group, so it is made by hand before the project goes into it.
    QDir().mkpath(mounted + "/Mosty");
    suite.addProject(mounted + "/Mosty", "W", QvTypeCalc);
    // P:\Projekte now stands for the mounted folder, so P:\Projekte\Mosty is read as its subfolder
    // Mosty. Nothing maps Q:, which makes the second entry the failing one.
    ASSERT_TRUE(suite::setPathMappings({{"P:\\Projekte", mounted}}));
    ini_write_string(profile, "Geoeffnete", "1", "W (P:\\Projekte\\Mosty) : ВЕЛТРА");
    ini_write_string(profile, "Geoeffnete", "2", "X (Q:\\Woanders)");
    auto& messages = platform::installScriptedMessages();
    app.OpenLastWindows();
    // One entry that cannot be resolved must not keep the other from opening: two are listed and
    // one window appears.
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.active->GetActiveDocument()->m_szSectionDir, mounted + "/Mosty/W/Statik");
    EXPECT_EQ(host.active->GetActiveDocument()->m_szGroup, mounted + "/Mosty");
    // the one without a mapping is named with the reason, never looked for here
    EXPECT_EQ(messages.shownIds(), QList<int>{61812});
    EXPECT_TRUE(messages.shown.value(0).text.contains("Q:\\Woanders"));

    ASSERT_TRUE(app.docManager().CloseAllDocuments(false));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is written from the windows that were open, so the Q: entry is gone. The group is
    // stored as the Windows path again and not as the local mount, which keeps the file usable for
    // the other installation.
    EXPECT_EQ(storedWindows(), QStringList{"W (P:\\Projekte\\Mosty) : ВЕЛТРА"});
    // The mappings are set through a free function and not held by the fixture, so they are
    // cleared here to keep them from later tests.
    suite::setPathMappings({});
}

TEST_F(OpenWindowsTest, NothingReopensWhenTheOptionIsOffOrTheListIsEmpty)
{
    ini_write_string(profile, "Geoeffnete", "1", "P (Bau)");
    // The listed project exists and would open, so the option alone is what stops it.
    ini_write_long(profile, "Optionen", "OpenLast", 0);
    app.OpenLastWindows();
    EXPECT_TRUE(host.frames.empty());
    // Without the entry the option falls back to its default, which is on, as the reopening tests
    // above never set it. The empty list is then the only reason that nothing opens.
    ini_delete_entry(profile, "Optionen", "OpenLast");
    ini_delete_section(profile, "Geoeffnete");
    app.OpenLastWindows();
    EXPECT_TRUE(host.frames.empty());
}

TEST_F(OpenWindowsTest, ProjectCommandsNeedACurrentProjectAndANewGroupIsOfferedOnce)
{
    for (int id : {int(cmd::ProjectInfo), int(cmd::DeleteProject), int(cmd::CopyProject)})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(cmd::NewProject));
    EXPECT_TRUE(enabled(32825));   // the group list prints without a project

    // The newest recent entry supplies the current project. No window is open, yet the three
    // commands become available through it.
    app.recentList().Add("P (Bau) : ВЕЛТРА");
    for (int id : {int(cmd::ProjectInfo), int(cmd::DeleteProject), int(cmd::CopyProject)}) {
        EXPECT_TRUE(enabled(id)) << id;
        CCommandRouter::Execute({nullptr, {&app}}, id);
    }
    // The first OnFileNew uses up this group and asks for "Neu" with no project name. The second
    // finds it spent and falls back to the current project, Bau / P.
    app.m_strNewGroup = "Neu";
    app.OnFileNew();
    app.OnFileNew();
    EXPECT_EQ(mainFrame->asked,
              (QStringList{"info Bau / P", "delete Bau / P", "copy Bau / P", "create Neu / ", "create Bau / P"}));
    EXPECT_EQ(mainFrame->status, QString::fromUtf8("Проект P (Bau) скопирован в P (Bau)."));   // the copy is confirmed
}

TEST_F(OpenWindowsTest, TheApplicationIsTheHostOfTheSectionsItOpens)
{
    ASSERT_EQ(CSectionHost::instance(), &app);
    EXPECT_EQ(CSectionHost::frame(), mainFrame);
    auto* doc = qobject_cast<CProjDoc*>(app.OpenProjectSection(QvTypeCalc, folder(QvTypeCalc), "P", "Bau"));
    ASSERT_NE(doc, nullptr);
    // Opening a section also puts its title at the front of the recent list.
    EXPECT_EQ(app.recentEntries().value(0), doc->GetTitle());
    // The group that the application's group command made goes to a section's new project once.
    app.m_strNewGroup = "Neu";
    // This route goes to the document and not to the application. The new group is still spent by
    // the first command, but the project name now comes from the section: "Neu / P" here, against
    // "Neu / " from OnFileNew.
    const CCommandRoute route{doc, {doc}};
    CCommandRouter::Execute(route, cmd::NewProject);
    CCommandRouter::Execute(route, cmd::NewProject);
    EXPECT_EQ(mainFrame->asked, (QStringList{"create Neu / P", "create Bau / P"}));
    // Compared with the actual state of the machine, so the test holds with or without a mail
    // program.
    EXPECT_EQ(CCommandRouter::Update(route, cmd::SendMail).m_bEnabled, archive::MailAvailable());
}

TEST_F(OpenWindowsTest, ARecentEntryThatNoLongerOpensLeavesTheList)
{
    // Add puts the newest entry in front, so after both calls "P (Bau)" has index 0 and the
    // missing project index 1.
    app.recentList().Add("Weg (Bau) : ВЕЛТРА");
    app.recentList().Add("P (Bau)");
    app.OnOpenRecentFile(1);   // the folder is gone: the retry question is cancelled
    EXPECT_EQ(app.recentEntries(), (QStringList{"P (Bau)"}));
    app.OnOpenRecentFile(0);
    ASSERT_EQ(host.frames.size(), 1u);
    app.OnOpenRecentFile(0);   // already open: brought forward, no second window
    EXPECT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(app.recentEntries(), (QStringList{"P (Bau)"}));
}

// Puts the project folder back when the retry question comes, and answers Retry.
struct ProjectComesBack : platform::MessagePresenter {
    // The test fills in both paths before the presenter is installed: from is where the folder was
    // put aside, to is its proper place.
    QString from, to;
    QList<int> asked;
    int present(const platform::MessageRequest& request) override
    {
        asked.append(request.id);
        // The folder is moved back before Retry is returned, so the second attempt that follows
        // the answer finds it.
        QDir().rename(from, to);
        return platform::IdRetry;
    }
};

TEST_F(OpenWindowsTest, AMovedAwayProjectIsAskedForBeforeItsEntryGoesAndComesBackOnRetry)
{
    auto& messages = platform::installScriptedMessages();
    // A sibling of P in the same group folder that is never created. The question has to name this
    // full path, not just the entry text.
    const QString gone = QFileInfo(projectFolder).absolutePath() + "/Weg";
    app.recentList().Add("Weg (Bau)");
    app.recentList().Add("P (Bau)");
    app.OnOpenRecentFile(1);   // cancelled
    ASSERT_EQ(messages.shownIds(), QList<int>{25});
    EXPECT_TRUE(messages.shown[0].text.contains(gone)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::RetryCancel);
    EXPECT_EQ(app.recentEntries(), (QStringList{"P (Bau)"}));

    // The reopen list asks the same; Retry once the project is back opens its page.
    ASSERT_TRUE(QDir().rename(projectFolder, projectFolder + ".aside"));
    ini_write_string(profile, "Geoeffnete", "1", "P (Bau)");
    auto presenter = std::make_unique<ProjectComesBack>();
    // The presenter is handed over with the move below, so this pointer is kept to set the paths
    // and to read the recorded questions.
    ProjectComesBack* answers = presenter.get();
    answers->from = projectFolder + ".aside";
    answers->to = projectFolder;
    platform::setMessagePresenter(std::move(presenter));
    app.OpenLastWindows();
    // One question only: the retry succeeded, so it was not put a second time.
    EXPECT_EQ(answers->asked, QList<int>{25});
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.active->GetActiveDocument()->m_szSectionDir, projectFolder);
    EXPECT_EQ(host.active->GetActiveDocument()->GetSectionType(), int(QvTypeProject));
}

// The folder exists but holds no project. The command line must then report failure, open no
// window and show exactly one message that names the folder.
TEST_F(OpenWindowsTest, AFolderOfNoKnownKindIsNamedInsteadOfOpeningNothingSilently)
{
    auto& messages = platform::installScriptedMessages();
    const QString plain = suite.path("Ablage");
    ASSERT_TRUE(QDir().mkpath(plain));
    CDossierCmdInfo cmdInfo;
    cmdInfo.ParseCommandLine({plain});
    EXPECT_FALSE(app.ExecuteCommandLine(cmdInfo));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QString::fromUtf8("не может однозначно определить тип проекта")));
    EXPECT_TRUE(messages.shown[0].text.contains(plain));
    EXPECT_TRUE(host.frames.empty());
}

// The browser's pre-selection as the open command hands it over.
struct OpenRecorder : TestAppFrame {
    QList<CSectionAddress> opened;
    // Records the address the dialog would start at and returns false, as a cancelled dialog does,
    // so that OnFileOpen opens nothing and changes neither windows nor recent list.
    bool OpenProjectDialog(CSectionAddress& address) override
    {
        opened.append(address);
        return false;
    }
};

TEST_F(OpenWindowsTest, OpenStartsAtTheSectionInFrontNotAtTheNewestRecentEntry)
{
    auto frame = std::make_unique<OpenRecorder>();
    OpenRecorder* recorder = frame.get();
    // The recorder takes the place of the frame attached in SetUp, so this test reads recorder and
    // leaves mainFrame alone.
    app.attachMainFrame(std::move(frame));
    app.recentList().Add("P (Bau) : ВЕЛТРА");
    app.OnFileOpen();   // no window: the current project of the recent list
    ASSERT_EQ(recorder->opened.size(), 1);
    EXPECT_EQ(recorder->opened[0].folder, folder(QvTypeCalc));

    const QString other = suite.addProject("Bau", "Q", QvTypeCalc);
    ASSERT_TRUE(app.OpenProjectSection(QvTypeWord, folder(QvTypeWord), "P", "Bau"));
    ASSERT_TRUE(app.OpenProjectSection(QvTypeProject, other, "Q", "Bau"));   // the newest entry
    host.frames.front()->ActivateFrame();                                      // P's documents in front
    app.OnFileOpen();
    ASSERT_EQ(recorder->opened.size(), 2);
    // Q is the newest recent entry, but the dialog starts at P's documents because their window is
    // in front. The recent list decides only while no window is open, as in the first call.
    EXPECT_EQ(recorder->opened[1], (CSectionAddress{int(QvTypeWord), folder(QvTypeWord), "P", "Bau"}));
    // Bringing a window to the front does not reorder the recent list.
    EXPECT_EQ(app.recentEntries().value(0), "Q (Bau)");
}

TEST_F(OpenWindowsTest, VersionAnalysisNamesWhatIsMissingAndHandsTheInfoFileAsOneArgument)
{
    auto& messages = platform::installScriptedMessages();
    QString bin;
    ASSERT_EQ(qv_suche_pfad("RadezozAzuvuzi", "exe", bin), 0);
    const QString program = bin + "/qvArkaVer.exe";
    const QString info = bin + "/versinfo.ini";
    const QString seen = suite.path("seen.txt");
    // Leftovers would change which message comes first. With both files gone, the three calls
    // below meet one obstacle each: no program, no info file, then a program that may not be
    // executed.
    QFile::remove(program);
    QFile::remove(info);

    app.OnVersionAnalysis();
    // The script writes each argument followed by a bar. One argument gives one bar at the end,
    // while a path split at a space would give several.
    ASSERT_TRUE(testsupport::writeAll(program, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + seen.toUtf8() + "'\n"));
    app.OnVersionAnalysis();
    ASSERT_TRUE(testsupport::writeAll(info, "[Versionen]\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);   // not executable
    app.OnVersionAnalysis();
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[0].id, 74);
    EXPECT_TRUE(messages.shown[0].text.startsWith("qvArkaVer.exe"));
    EXPECT_TRUE(messages.shown[1].text.startsWith("versinfo.ini"));
    EXPECT_EQ(messages.shown[2].id, 5);
    // The failed start shows the whole command line, with the info file in quotes.
    EXPECT_TRUE(messages.shown[2].text.contains(program + " \"" + info + "\"")) << messages.shown[2].text.toStdString();

    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app.OnVersionAnalysis();
    EXPECT_EQ(messages.shown.size(), 3);
    // The started program writes its file in its own time, so the test polls for it, up to 100
    // times 50 ms or five seconds.
    for (int i = 0; i < 100 && !QFile::exists(seen); ++i) QThread::msleep(50);
    // The shell creates the file for the redirection before printf fills it, so existing does not
    // yet mean written.
    QThread::msleep(100);
    EXPECT_EQ(QString::fromUtf8(testsupport::readAll(seen)), info + "|");
}

} // namespace
