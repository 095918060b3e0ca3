// The settings that the application reads again on a configuration change, and the notification
// message as the main window answers it.
#include "app/Dossier.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "base/Diagnostics.h"
#include "suite/settings/IniFile.h"
#include "suite/runtime/KonfDialog.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Stands for the main window without opening one. It counts the calls that the application makes
// and records the requests for a new project, so tests can tell what was set off and when.
struct FakeFrame : CMainFrameHost {
    int reloads = 0;
    int activations = 0;
    QList<QStringList> createRequests;   // group, project
    int createAnswer = 0;

    QSize screenSize() const override { return QSize(1024, 768); }
    void setNormalRect(const app::WinRect&) override {}
    void showWindow(int) override {}
    void activateWindow() override { ++activations; }
    void reloadBackgroundOption() override { ++reloads; }
    QObject* windowObject() override { return nullptr; }
    int CreateProjectDialog(QString& group, QString& project, quint32&) override
    {
        // Recorded as they come in; the arguments are not changed, so the answer 0 goes back with
        // the caller's own values.
        createRequests.append({group, project});
        return createAnswer;
    }
};

// Runs a real CDossierApp on a suite home at the default root, with the frame, the messages and
// the configuration dialog replaced. After SetUp() the profile has been located once and its path
// kept in profile, so a test can remove or edit the file and call the loading methods again.
struct AppTest : ::testing::Test {
    CDossierApp app;
    FakeFrame* frame = nullptr;
    QString profile;
    platform::ScriptedMessages* messages = nullptr;
    QList<int> konfModes;

    void SetUp() override
    {
        ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
        // The application owns the frame; the raw pointer is kept to read the counters and is
        // valid as long as the application holds that frame.
        app.setFrameFactory([this](CDossierApp&) {
            auto made = std::make_unique<FakeFrame>();
            frame = made.get();
            return made;
        });
        ASSERT_TRUE(app.CreateMainFrame());
        messages = &platform::installScriptedMessages();
        // Notes which mode the dialog was opened in and returns 0, as if it had been left without
        // OK.
        suite::setKonfDialogBackend([this](QObject*, int, int mode) {
            konfModes.append(mode);
            return 0;
        });
        // The record is shared by the whole process, so it is emptied before the first entries of
        // this test.
        suite::diagnostics::clearRecorded();
        app.LocateProfile(false);
        profile = app.profilePath();
    }
    void TearDown() override
    {
        // The backend captures this fixture, so it must not stay installed after it.
        suite::setKonfDialogBackend({});
        platform::setMessagePresenter(nullptr);
    }
    // Looks for a part of the text in two fields of the records. Entries stay for the rest of the
    // test, so a check for "not yet logged" has to come before the action.
    bool logged(const QString& text) const
    {
        for (const DiagnosticRecord& r : suite::diagnostics::recorded())
            if (r.text.contains(text) || r.detail1.contains(text)) return true;
        return false;
    }
};

} // namespace

TEST_F(AppTest, ProfileIsFoundThroughTheSuiteConfiguration)
{
    EXPECT_EQ(QFileInfo(profile).fileName(), "dossier.ini");
    EXPECT_TRUE(QFileInfo::exists(profile));
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(AppTest, MissingProfileShowsMessage67AndNeverFallsBackToTheSuitesFile)
{
    ASSERT_TRUE(QFile::remove(profile));
    app.LocateProfile(false);
    EXPECT_EQ(messages->shownIds(), QList<int>{67});
    EXPECT_TRUE(messages->shown.value(0).text.contains("dossier.ini"));
    EXPECT_EQ(konfModes, QList<int>{3});
    // With the dialog left without OK, the application settles for its own fallback path and not
    // for the suite's settings file.
    EXPECT_EQ(app.profilePath(), CDossierApp::fallbackProfilePath());
    EXPECT_NE(app.profilePath(), suite::qvIniPath());

    app.LocateProfile(true);   // the re-read form opens no configuration dialog
    EXPECT_EQ(messages->shownIds(), (QList<int>{67, 67}));
    // Still the one entry from the first call, while message 67 has come a second time.
    EXPECT_EQ(konfModes, QList<int>{3});
}

TEST_F(AppTest, TheSettingsFileThatTheConfigurationDialogMakesIsTheOneUsed)
{
    ASSERT_TRUE(QFile::remove(profile));
    // A fallback file left by an earlier test would spoil the last check, which wants to see that
    // none was made.
    QFile::remove(CDossierApp::fallbackProfilePath());
    // OK in the dialog with a help folder: the dialog writes dossier.ini into the program folder.
    suite::setKonfDialogBackend([this](QObject*, int, int mode) {
        konfModes.append(mode);
        suite::KonfValues values = suite::readKonfValues();
        values.helpFolder = "/opt/help";
        // 1 stands for OK and is returned only if the values were applied, so the application
        // looks for the profile again.
        return suite::applyKonfValues(values) ? 1 : 0;
    });
    app.LocateProfile(false);
    EXPECT_EQ(app.profilePath(), profile);
    app.LoadHelpPath();
    // Writes to the settings in use; the entry must turn up in profile and not in the fallback.
    app.SaveWindowPlacement({10, 20, 410, 320}, app::ShowNormal);
    EXPECT_EQ(messages->shownIds(), QList<int>{67});
    EXPECT_EQ(konfModes, QList<int>{3});
    EXPECT_EQ(app.helpPath(), "/opt/help/index.html");
    QList<long> stored;
    EXPECT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", stored), 0);
    EXPECT_FALSE(QFileInfo::exists(CDossierApp::fallbackProfilePath()));
}

TEST_F(AppTest, HelpFolderAndWindowOption)
{
    // The folder of the user guide: its start page, and the folder the help opens pages from.
    ini_write_string(profile, "Pfade", "Hilfe", "/opt/help");
    app.LoadHelpPath();
    EXPECT_EQ(app.helpPath(), "/opt/help/index.html");
    // The folder is handed on with a closing slash although the entry has none.
    EXPECT_EQ(platform::helpFolder(), "/opt/help/");
    ini_delete_entry(profile, "Pfade", "Hilfe");
    app.LoadHelpPath();
    EXPECT_EQ(messages->shownIds(), QList<int>{68});
    EXPECT_EQ(konfModes, QList<int>{1});
    // Without an entry the start page is looked for relative to the current folder.
    EXPECT_EQ(app.helpPath(), "./index.html");

    // Any number other than 0 switches the option on, as "7" shows; a missing entry, checked
    // below, means off.
    for (const auto& [stored, expected] : {std::pair{"1", true}, {"0", false}, {"7", true}}) {
        ini_write_string(profile, "Optionen", "NewWindow", stored);
        app.LoadWindowOption();
        EXPECT_EQ(app.m_bNewWindow, expected) << stored;
    }
    ini_delete_entry(profile, "Optionen", "NewWindow");
    app.LoadWindowOption();
    EXPECT_FALSE(app.m_bNewWindow);
}

TEST_F(AppTest, ConfigurationMessageReReadsWhatItsWordNames)
{
    struct Case {
        int wparam;
        bool help;
        bool window;
        bool background;
    };
    const Case cases[] = {
        {101, true, true, true}, {200, true, true, true}, {202, false, false, true},
        {203, true, false, false}, {205, false, true, false}, {7, false, false, false},
    };
    // The round number makes the help folder differ in each case and flips the option: round 1
    // stores 1 and changes it to 0, round 2 stores 0 and changes it to 1. So a setting that was
    // read again always looks different from before.
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        ini_write_string(profile, "Pfade", "Hilfe", QString("/help/%1").arg(round));
        ini_write_long(profile, "Optionen", "NewWindow", round % 2);
        app.LoadHelpPath();
        app.LoadWindowOption();
        const QString helpBefore = app.helpPath();
        const bool windowBefore = app.m_bNewWindow;
        ini_write_string(profile, "Pfade", "Hilfe", QString("/help/changed%1").arg(round));
        ini_write_long(profile, "Optionen", "NewWindow", 1 - round % 2);
        // The counter runs on through all cases, so the difference is what counts.
        const int reloadsBefore = frame->reloads;

        // The answer is 0 even for 7, a word that names nothing to read again.
        EXPECT_EQ(app.OnConfigChange(c.wparam), 0);
        EXPECT_EQ(app.helpPath() != helpBefore, c.help) << c.wparam;
        EXPECT_EQ(app.m_bNewWindow != windowBefore, c.window) << c.wparam;
        EXPECT_EQ(frame->reloads - reloadsBefore, c.background ? 1 : 0) << c.wparam;
    }
}

TEST_F(AppTest, NotificationCodesHandledByTheMainWindow)
{
    EXPECT_EQ(app.OnDossierNotify(7, "/x", QString()), 1);
    EXPECT_TRUE(logged("Some program uses old version of VEDEDE3?.DLL or DSDDEAPI.C"));

    // 60 and 70 are answered when they are queued and carried out afterwards, so a second start
    // that forwarded them does not wait for the dialogs they bring up.
    const auto carryOut = [] { QCoreApplication::sendPostedEvents(); };
    QTemporaryDir projects;
    EXPECT_EQ(app.OnDossierNotify(60, projects.path(), QString()), 1);
    EXPECT_FALSE(logged("OpenProjectSection"));
    carryOut();
    EXPECT_TRUE(logged("OpenProjectSection")) << "an open request ends in the section road";

    // 70: the marker file goes, the new-project dialog starts in the marker's folder. The sender
    // has its answer before the dialog opens.
    const QString marker = projects.path() + "/Neu.qvp";
    ASSERT_TRUE(testsupport::writeAll(marker, QByteArray()));
    EXPECT_EQ(app.OnDossierNotify(70, marker, QString()), 1);
    // The marker is still there and no dialog was asked for: the answer came before any of the
    // work.
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_TRUE(frame->createRequests.isEmpty());
    carryOut();
    EXPECT_FALSE(QFileInfo::exists(marker));
    ASSERT_EQ(frame->createRequests.size(), 1);
    EXPECT_EQ(frame->createRequests[0], (QStringList{projects.path(), QString()}));

    // A file with content is no marker of the shell's "New" menu and stays.
    const QString document = projects.path() + "/Bericht.qvp";
    // Same code and same extension as the marker above; the content alone makes the difference.
    ASSERT_TRUE(testsupport::writeAll(document, "data"));
    EXPECT_EQ(app.OnDossierNotify(70, document, QString()), 1);
    carryOut();
    EXPECT_TRUE(QFileInfo::exists(document));

    // A registered group's folder starts the dialog in that group.
    const QString groupFolder = suite::defaultSuiteRoot() + '/' + suite::defaultGroupFolder;
    ASSERT_TRUE(testsupport::writeAll(groupFolder + "/Neu.qvp", QByteArray()));
    app.OnDossierNotify(70, groupFolder + "/Neu.qvp", QString());
    carryOut();
    EXPECT_EQ(frame->createRequests.last().value(0), QString::fromUtf8(suite::defaultGroupName));
}

TEST_F(AppTest, OtherCodesGoToTheSectionDocumentOfTheFolder)
{
    // Without a hook no section can take the message, so the answer is 0.
    EXPECT_EQ(app.OnDossierNotify(50, "/p/Projekt/Vt", "A1"), 0);   // nothing open
    QStringList seen;
    app.setSectionNotifyHook([&seen](const QString& folder, int code, const QString& text) {
        seen << QString("%1 %2 %3").arg(folder).arg(code).arg(text);
        return folder == "/p/Projekt/Vt" ? 1 : 0;
    });
    EXPECT_EQ(app.OnDossierNotify(50, "/p/Projekt/Vt", "A1"), 1);
    // The hook's own 0 is passed back, so the sender learns that nobody took the message.
    EXPECT_EQ(app.OnDossierNotify(30, "/elsewhere", "B2"), 0);
    EXPECT_EQ(seen, (QStringList{"/p/Projekt/Vt 50 A1", "/elsewhere 30 B2"}));

    // The channel's request kinds reach the same handlers.
    EXPECT_EQ(app.OnChannelRequest({platform::IpcKind::Notify, 10 | (5 << 16), "/p/Projekt/Vt", ""}), 1);
    // The closing space comes from the pattern, whose third part is empty here.
    EXPECT_EQ(seen.last(), "/p/Projekt/Vt 10 ");
    EXPECT_EQ(app.OnChannelRequest({platform::IpcKind::Activate, 0, "", ""}), 1);
    EXPECT_EQ(frame->activations, 1);
    EXPECT_EQ(app.OnChannelRequest({platform::IpcKind::ConfigChange, 202, "", ""}), 0);
    EXPECT_EQ(frame->reloads, 1);
}

TEST_F(AppTest, PlacementAndBackupFolderAsWritten)
{
    app.SaveWindowPlacement({10, 20, 510, 420}, app::ShowMinimized);
    QList<long> numbers;
    ASSERT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", numbers), 0);
    // The numbers are not stored in the order in which they are passed: 10, 20, 510, 420 goes into
    // the file as 10, 510, 420, 20, and a reader must expect that order.
    EXPECT_EQ(numbers, (QList<long>{10, 510, 420, 20}));
    long state = 0;
    ASSERT_EQ(ini_read_long(profile, "Fenster", "FensterState", state), 0);
    EXPECT_EQ(state, 3);

    app.setBackupDir("/srv/archive/");
    // The backup folder is written when the application ends, and without its closing slash.
    app.ExitInstance();
    QString stored;
    ASSERT_EQ(ini_read_string(profile, "Backup", "backup_dir", stored), 0);
    EXPECT_EQ(stored.trimmed(), "/srv/archive");
}

TEST_F(AppTest, OpenDocumentFileIsRefused)
{
    EXPECT_EQ(app.OpenDocumentFile("/p/x.qvp"), nullptr);
    // The text is matched as it is logged, spelling included, so a change to one needs a change to
    // the other.
    EXPECT_TRUE(logged("All calls to OpenDocumentFile must be overriden : "));
}
