// The archive roads with scripted dialogs: the scope rules, saving into the chosen file, the
// restore target rules, restoring, and sending by e-mail.
#include "archive/ArchiveRoads.h"
#include "archive/ProjectArchive.h"
#include "platform/MessageService.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "support/CabinetSupport.h"
#include "support/SuiteFixture.h"
#include "support/TestSectionHost.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <utime.h>

using namespace archive;

namespace {

// A section whose selection is given by the test.
class SelectionDoc : public CProjDoc {
public:
    QStringList selected;
    // Replaces the list selection of a real section window. An empty list stands for no selection
    // and leads to a selectedCount of 0.
    void GetFilesOfSelectedPos(QStringList& files) override { files = selected; }
    // The two empty overrides keep the document from reading or writing positions, so the files in
    // the section folder stay as the test wrote them.
    void ReadPositions() override {}
    void SavePositions() override {}
};

// Dialog answers and what the roads told the dialogs.
class ScriptedArchiveUi : public CArchiveUi {
public:
    // Unless a test says otherwise, every dialog is confirmed and the whole project is chosen.
    bool accept = true;
    int scope = ScopeWholeProject;
    // Serves both ways: the file to save into and the archive to open.
    QString path;
    QString unpackProject, unpackGroup;
    QList<BackupRequest> requests;
    QString proposedProject, proposedGroup;
    // Counts the two dialogs that ask for a scope. Opening and unpacking do not add to it.
    int asked = 0;

    bool BackupFileDialog(const BackupRequest& request, QString& chosen, int& chosenScope) override
    {
        ++asked;
        requests.append(request);
        chosen = path;
        chosenScope = scope;
        return accept;
    }
    // Used when the target file is already given, so it reports only the scope and leaves path
    // alone.
    bool WhatBackupDialog(const BackupRequest& request, int& chosenScope) override
    {
        ++asked;
        requests.append(request);
        chosenScope = scope;
        return accept;
    }
    bool OpenArchiveDialog(const QString&, QString& chosen) override
    {
        chosen = path;
        return accept;
    }
    // Project and group are passed in as proposals and out as choices, so they are recorded before
    // being overwritten. The restore rules then see the chosen names, and a cancelled dialog never
    // reaches PrepareRestoreTarget.
    bool UnpackToDialog(QString& project, QString& group, qint32, quint8) override
    {
        proposedProject = project;
        proposedGroup = group;
        project = unpackProject;
        group = unpackGroup;
        return accept && PrepareRestoreTarget(group, project, KindWholeProject);
    }
};

// Builds one project, Bridge in Gruppe, with two files and a subfolder in its section Statik. Two
// documents look at it: calc as the calculation section and page as the project page. Dialogs,
// messages and the temporary folder are replaced for each test.
class ArchiveRoadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldTmp = qgetenv("TMPDIR");
        // Temporary archives now land in the test's own folder, where a test can look for
        // leftovers without seeing those of other programs.
        qputenv("TMPDIR", tmp.path().toUtf8());
        messages = &platform::installScriptedMessages();
        auto owned = std::make_unique<ScriptedArchiveUi>();
        // The raw pointer is kept because ownership passes to CArchiveUi on the next line. It may
        // be used only until TearDown resets the instance.
        ui = owned.get();
        CArchiveUi::setInstance(std::move(owned));
        suite.addGroup("Gruppe");
        projectFolder = suite.addProject("Gruppe", "Bridge", QvTypeCalc);
        statik = projectFolder + "/Statik";
        testsupport::writeAll(statik + "/pos1.dat", QByteArray(5000, 'a'));
        testsupport::writeAll(statik + "/pos2.dat", "zwei");
        testsupport::writeAll(statik + "/Modell/teil.txt", "teil");
        // The cast is valid because both templates create their documents through makeDoc, which
        // returns a SelectionDoc.
        calc = static_cast<SelectionDoc*>(calcTemplate.CreateNewDocument());
        page = static_cast<SelectionDoc*>(pageTemplate.CreateNewDocument());
        for (CProjDoc* doc : {static_cast<CProjDoc*>(calc), static_cast<CProjDoc*>(page)}) {
            doc->m_szGroup = "Gruppe";
            doc->m_szProject = "Bridge";
        }
        // The section document points at Statik and the page at the project folder itself. Packing
        // a section relies on this difference.
        calc->m_szSectionDir = statik;
        page->m_szSectionDir = projectFolder;
    }
    // The dialog instance, the pack runner and TMPDIR are process-wide, so what one test installs
    // would otherwise carry over into the next.
    void TearDown() override
    {
        CArchiveUi::setInstance(nullptr);
        SetPackRunner({});
        qputenv("TMPDIR", oldTmp);
    }
    static std::unique_ptr<CProjDoc> makeDoc() { return std::make_unique<SelectionDoc>(); }
    QString tmpFile(const QString& name) const { return tmp.path() + "/" + name; }

    // Declared first and therefore destroyed last, after the other members that may still use
    // files in it.
    QTemporaryDir tmp;
    QByteArray oldTmp;
    testsupport::SuiteFixture suite;
    testsupport::TestSectionHost sectionHost;
    platform::ScriptedMessages* messages = nullptr;
    ScriptedArchiveUi* ui = nullptr;
    CProjDocTemplate calcTemplate{109, QvTypeCalc, makeDoc};
    CProjDocTemplate pageTemplate{82, QvTypeProject, makeDoc};
    SelectionDoc* calc = nullptr;
    SelectionDoc* page = nullptr;
    QString projectFolder, statik;
};

TEST(ArchiveScopeRules, TheProjectPageOffersOnlyTheWholeProject_ASectionItsSelectionWhenThereIsOne)
{
    // The project page ignores its selection of 3. A section enables the selection button only
    // from one selected position on, and its button text is filled in only for the file dialog.
    struct Case {
        int type, selected;
        bool fileDialog;
        bool section, selection;
        QString sectionText;
    } cases[] = {
        {QvTypeProject, 3, true, false, false, ""},
        {QvTypeProject, 3, false, false, false, ""},
        {QvTypeCalc, 0, true, true, false, "Архивировать текущий раздел (Статика)"},
        {QvTypeCalc, 2, true, true, true, "Архивировать текущий раздел (Статика)"},
        {QvTypeCalc, 0, false, true, false, ""},
        {QvTypeCalc, 1, false, true, true, ""},
    };
    for (const Case& c : cases) {
        BackupRequest request;
        request.sectionType = c.type;
        request.selectedCount = c.selected;
        request.sectionName = "Статика";
        const ScopeButtons buttons = ScopeButtonsFor(request, c.fileDialog);
        // The preselected scope is the whole project in every case, even where a selection exists.
        EXPECT_EQ(buttons.scope, ScopeWholeProject);
        EXPECT_EQ(buttons.sectionEnabled, c.section) << c.type << " " << c.selected;
        EXPECT_EQ(buttons.selectedEnabled, c.selection) << c.type << " " << c.selected;
        EXPECT_EQ(buttons.sectionText, c.sectionText);
    }
}

// A main window that keeps what the status bar was told.
struct StatusFrame : CSectionHostFrame {
    // Holds the latest prompt only, which is enough to check the closing message of a save.
    QString status;
    void activateWindow() override {}
    QObject* windowObject() override { return nullptr; }
    int CreateProjectDialog(QString&, QString&, quint32&) override { return 0; }
    void setStatusPrompt(const QString& text) override { status = text; }
};

TEST_F(ArchiveRoadsTest, SavedIntoTheTemporaryFolderTheArchiveIsMovedWithoutTheSpaceQuestion)
{
    StatusFrame frame;
    StatusFrame* statusFrame = &frame;
    sectionHost.mainWindow = statusFrame;
    // The target lies in the folder that also takes the temporary archive, so finishing the save
    // is a move within one folder. No message may appear on the way.
    ui->path = tmpFile("Bridge.dsp");
    ui->scope = ScopeCurrentSection;
    ASSERT_TRUE(calc->SaveArchive());
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_EQ(statusFrame->status, QString::fromUtf8("Архив сохранён: ") + ui->path);   // the success is said
    qint32 kind = 0;
    quint8 whole = 0;
    // Reads the record back from the saved file, which shows that the chosen scope reached the
    // archive and not only the dialog.
    ASSERT_TRUE(ReadArchiveInfo(ui->path, kind, whole));
    EXPECT_EQ(kind, QvTypeCalc);
    EXPECT_EQ(whole, 1);
    // The folder of the chosen file is remembered for the next backup, with a closing slash.
    EXPECT_EQ(sectionHost.backupDir(), tmp.path() + "/");
    // No temporary archive is left behind.
    EXPECT_EQ(QDir(tmp.path()).entryList({"qv_*"}, QDir::Files | QDir::Hidden), QStringList());
    // The file dialog was told the project and its folder.
    ASSERT_EQ(ui->requests.size(), 1);
    EXPECT_EQ(ui->requests[0].projectName, "Bridge");
    EXPECT_EQ(ui->requests[0].selectedCount, 0);
}

TEST_F(ArchiveRoadsTest, EachScopePacksItsFolderOrTheSelection_TheProjectPageOnlyTheProject)
{
    // One file and one folder are selected, so packing must take single files and also descend
    // into a chosen folder.
    calc->selected = {"pos2.dat", "Modell"};
    // The third case answers with the selection although the page does not offer it. The result
    // must still be a whole project archive, so the road may not trust the returned scope blindly.
    struct Case {
        SelectionDoc* doc;
        int scope;
        qint32 kind;
        quint8 whole;
    } cases[] = {
        {calc, ScopeWholeProject, KindWholeProject, 1},
        {calc, ScopeSelectedPositions, QvTypeCalc, 0},
        {page, ScopeSelectedPositions, KindWholeProject, 1},   // the page has no other scope
    };
    int n = 0;
    for (const Case& c : cases) {
        ui->path = tmpFile(QString("a%1.dsp").arg(n++));
        ui->scope = c.scope;
        ASSERT_TRUE(c.doc->SaveArchive(ui->path));   // a given file: only the scope is asked
        qint32 kind = 0;
        // The start value 9 is neither of the valid flags. The expected 0 of the selection archive
        // can then come only from the file.
        quint8 whole = 9;
        ASSERT_TRUE(ReadArchiveInfo(ui->path, kind, whole));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(whole, c.whole);
    }
    // The selection holds exactly the chosen names.
    const QString out = tmp.path() + "/out";
    QDir().mkpath(out);
    // The numbering starts at 0, so a1.dsp belongs to the second case, the archive of the
    // selection.
    ASSERT_NE(fdiapi_DecompressCabinet(tmpFile("a1.dsp"), out), 0);
    EXPECT_EQ(testsupport::readAll(out + "/pos2.dat"), "zwei");
    EXPECT_EQ(testsupport::readAll(out + "/Modell/teil.txt"), "teil");
    EXPECT_FALSE(QFileInfo::exists(out + "/pos1.dat"));
}

TEST_F(ArchiveRoadsTest, CancelledDialogAndAbortedPackingWriteNoArchive)
{
    ui->path = tmpFile("Bridge.dsp");
    ui->accept = false;
    EXPECT_FALSE(calc->SaveArchive());
    ui->accept = true;
    // The user aborts at once: the worker's pack calls fail.
    SetPackRunner([](const PackJob& job) {
        const FciHandle handle = fciapi_Open({}, QString(), job.archivePath, 0, ArchiveRecordSize, 0, 0);
        fciapi_SetUserAbort(handle);
        const bool packed = RunPackWorker(handle, job);
        fciapi_Close(handle);
        return packed ? 1 : 0;
    });
    EXPECT_FALSE(calc->SaveArchive());
    EXPECT_FALSE(QFileInfo::exists(ui->path));
    // Cancelling and aborting are the user's own decisions, so neither is answered with an error
    // message.
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(ArchiveRoadsTest, AnUnknownProjectFolderIsReportedAndNothingIsPacked)
{
    // Only the name is changed; m_szSectionDir still points to the existing Statik folder. The
    // section must be refused all the same, because its project cannot be found.
    calc->m_szProject = "Fehlt";
    ui->path = tmpFile("x.dsp");
    ui->scope = ScopeCurrentSection;
    EXPECT_FALSE(calc->SaveArchive(ui->path));
    ui->scope = ScopeWholeProject;
    EXPECT_FALSE(calc->SaveArchive(ui->path));
    // The ids follow the order of the two attempts: 61243 for the section, 61219 for the whole
    // project.
    EXPECT_EQ(messages->shownIds(), (QList<int>{61243, 61219}));
    EXPECT_FALSE(QFileInfo::exists(ui->path));
}

TEST_F(ArchiveRoadsTest, TheTargetRulesOfTheRestoreDialog)
{
    suite.addProject("Gruppe", "Zweite");
    CUnpackTarget target;
    // An accepted proposal is turned into capitals, here Bridge12 into BRIDGE12. The name need not
    // belong to an existing project for OK to be enabled.
    target.Propose("Bridge12", "Gruppe");
    EXPECT_EQ(target.m_strProject, "BRIDGE12");
    EXPECT_TRUE(target.OkEnabled());
    EXPECT_EQ(target.ProjectList(), (QStringList{"BRIDGE", "ZWEITE"}));

    target.Propose("a/b", "Gruppe");   // refused: the field stays empty, OK disabled
    EXPECT_EQ(target.m_strProject, "");
    EXPECT_FALSE(target.OkEnabled());

    ASSERT_TRUE(target.TypeProject("neu"));
    EXPECT_EQ(target.m_strProject, "NEU");
    // A refused edit returns false and leaves the last valid text in place, unlike a refused
    // proposal, which empties the field.
    EXPECT_FALSE(target.TypeProject("NEU/"));
    EXPECT_EQ(target.m_strProject, "NEU");

    // A plain folder picked in the browser becomes the group field as its path; OK turns the
    // folder of a registered group into the group's name.
    const QString groupFolder = QFileInfo(projectFolder).absolutePath();
    // The browser hands over the parent path and the folder name separately, and the target joins
    // them into the group field.
    target.TakeBrowserChoice(QFileInfo(groupFolder).absolutePath(), QFileInfo(groupFolder).fileName(), QvTypeFolder);
    EXPECT_EQ(QDir::cleanPath(target.m_strGroup), QDir::cleanPath(groupFolder));
    ASSERT_TRUE(target.Accept());
    EXPECT_EQ(target.m_strGroup, "Gruppe");
    // The project is made only with the restored files: a restore that is refused or fails
    // afterwards leaves no empty project behind.
    EXPECT_FALSE(qvproj_ExistProject("Gruppe", "NEU", QvTypeProject));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(projectFolder).absolutePath() + "/NEU"));
}

TEST_F(ArchiveRoadsTest, RestoreProposesTheFileNameAndTheActiveGroup_AndRestoresIntoTheChosenProject)
{
    ASSERT_TRUE(PackFolder(projectFolder, tmpFile("Bridge12.dsp"), KindWholeProject));
    ui->path = tmpFile("Bridge12.dsp");
    ui->unpackProject = "KOPIE";
    ui->unpackGroup = "Gruppe";
    // Without a given file the open dialog is asked, which answers with ui->path. The proposal is
    // the file name without its ending, still in its original spelling.
    OpenArchive(QString());
    EXPECT_EQ(ui->proposedProject, "Bridge12");
    EXPECT_EQ(ui->proposedGroup, "");   // no section window is active
    QString copy;
    qvproj_GetProjectDir("Gruppe", "KOPIE", QvTypeProject, copy);
    EXPECT_EQ(testsupport::readAll(copy + "/Statik/pos1.dat"), QByteArray(5000, 'a'));
    EXPECT_EQ(testsupport::readAll(copy + "/Statik/Modell/teil.txt"), "teil");

    // A file that is no archive of the system ends the command with its message.
    testsupport::writeAll(tmpFile("kein.dsp"), "MSCF but nothing else");
    // So is an archive whose kind names no single section (here the project and the calculation
    // section at once): the target dialog never opens, nothing is written.
    testsupport::writeAll(tmpFile("beides.dsp"), testsupport::buildCabinet({{"pos1.dat", "overwritten"}}, ArchiveRecordSize,
                                                                           MakeArchiveRecord(0x8001, 1)));
    for (const char* name : {"kein.dsp", "beides.dsp"}) {
        SCOPED_TRACE(name);
        // Cleared before each file, because UnpackToDialog is what fills it. If it is still empty
        // afterwards, the target dialog was not reached.
        ui->proposedProject.clear();
        OpenArchive(tmpFile(name));
        EXPECT_EQ(messages->shownIds().last(), 61245);
        EXPECT_EQ(ui->proposedProject, "");
    }
    // The second archive carries an entry named pos1.dat, so the untouched 5,000 bytes show that
    // it was not unpacked over the section.
    EXPECT_EQ(testsupport::readAll(statik + "/pos1.dat"), QByteArray(5000, 'a'));
}

// Puts a script named xdg-email in front of the real one, so no mail program opens and the
// arguments can be read from a file.
class MailTest : public ArchiveRoadsTest {
protected:
    void SetUp() override
    {
        ArchiveRoadsTest::SetUp();
        const QString bin = tmp.path() + "/bin";
        argsFile = tmp.path() + "/mail.args";
        // The arguments go into a .part file, which is renamed when complete. mailArguments waits
        // for the final name and so cannot read a half-written list.
        testsupport::writeAll(bin + "/xdg-email", ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile +
                                                   ".part' && mv '" + argsFile + ".part' '" + argsFile + "'\n")
                                                      .toUtf8());
        QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        // The script's folder comes first and hides an installed xdg-email. The old path stays
        // behind it because the script still needs mv.
        qputenv("PATH", bin.toUtf8() + ":" + oldPath);
        // A mail folder of this test's own: a test before it leaves its sent archive behind.
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", (tmp.path() + "/cache").toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        qputenv("XDG_CACHE_HOME", oldCache);
        ArchiveRoadsTest::TearDown();
    }
    QStringList mailArguments() const
    {
        // The mail command may still be running when SendArchive returns, so the file is polled
        // every 20 ms for up to 10 seconds. After a timeout the list is empty and the caller's
        // size check fails.
        const QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(argsFile) && !deadline.hasExpired()) QThread::msleep(20);
        return QString::fromUtf8(testsupport::readAll(argsFile)).split('\n', Qt::SkipEmptyParts);
    }
    QString argsFile;
    QByteArray oldPath;
    QByteArray oldCache;
};

TEST_F(MailTest, TheArchiveIsAttachedUnderTheProjectsName_TitleAndModifiedFlagAreKept)
{
    ASSERT_TRUE(MailAvailable());
    calc->SetTitle("Bridge (Gruppe) : Статика");
    ui->scope = ScopeCurrentSection;
    // Packing for mail works on the document itself, so its title, modified flag and send mode are
    // checked afterwards for traces.
    ASSERT_TRUE(SendArchive(*calc));
    const QStringList args = mailArguments();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], "--attach");
    EXPECT_EQ(QFileInfo(args[1]).fileName(), "Bridge.dsp");
    // The attachment lies below the mail folder and not in the temporary one. It has to outlive
    // the call, because the mail program opens it later.
    EXPECT_TRUE(args[1].startsWith(MailArchiveRoot() + "/"));
    qint32 kind = 0;
    quint8 whole = 0;
    EXPECT_TRUE(ReadArchiveInfo(args[1], kind, whole));   // still there for the mail program
    EXPECT_EQ(kind, QvTypeCalc);
    EXPECT_EQ(calc->GetTitle(), "Bridge (Gruppe) : Статика");
    EXPECT_FALSE(calc->IsModified());
    EXPECT_EQ(calc->m_bSendMode, 0);
    EXPECT_EQ(ui->asked, 1);   // only the scope was asked

    // The project page is sent while the calculation document has unsaved changes, and its flag
    // must survive.
    calc->SetModifiedFlag(true);
    ASSERT_TRUE(SendArchive(*page));
    EXPECT_TRUE(calc->IsModified());
}

TEST_F(MailTest, CancellingTheScopeSendsNothing_OldArchivesGoAtALaterStart)
{
    calc->SetTitle("Titel");
    ui->accept = false;
    EXPECT_FALSE(SendArchive(*calc));
    // A mail command started by mistake would run on its own, so it gets a moment to write its
    // file before the absence is checked.
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(argsFile));
    EXPECT_EQ(calc->GetTitle(), "Titel");
    EXPECT_FALSE(calc->IsModified());
    EXPECT_EQ(QDir(MailArchiveRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    testsupport::writeAll(MailArchiveRoot() + "/alt/Bridge.dsp", "x");
    testsupport::writeAll(MailArchiveRoot() + "/neu/Bridge.dsp", "x");
    const QByteArray old = QFile::encodeName(MailArchiveRoot() + "/alt");
    // The time is set only after the file is written, since creating an entry renews the time of
    // its folder. 2 * 86400 seconds are two days.
    const struct utimbuf twoDaysAgo{time(nullptr) - 2 * 86400, time(nullptr) - 2 * 86400};
    ASSERT_EQ(utime(old.constData(), &twoDaysAgo), 0);
    PurgeOldMailArchives();
    // The file inside alt is as new as the one in neu, so the age is judged by the folder's own
    // time. The folder neu stays, as its mail may still be open.
    EXPECT_EQ(QDir(MailArchiveRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"neu"});
}

} // namespace
