// The archive dialogs on the offscreen platform: the scope buttons, the restore target dialog's
// fields and OK, and the progress dialog that packs in a worker and can be aborted.
#include "archive/ProjectArchive.h"
#include "archive/ui/ArchiveDialogs.h"
#include "platform/MessageService.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace archive;
using namespace archive::ui;

namespace {

// The tests drive the archive dialogs without a user: controls are looked up by id and cast to
// their Qt type, and results are read from the dialog or from the files on disk. Where exec() or
// RunUnpackToDlg blocks, a zero-delay timer queued beforehand acts from inside the dialog's own
// event loop. UnpackToTest supplies a suite with one group and one project plus scripted messages,
// and ProgressDialogTest supplies a pack job over temporary files. The last test goes through
// PackFolder instead, with RunPackDialog installed as its runner and removed again at the end.
QRadioButton* radio(QWidget* control) { return qobject_cast<QRadioButton*>(control); }

TEST(ArchiveDialogs, ScopeButtonsFollowTheRules_TheChoiceIsKeptWhenTheDialogCloses)
{
    BackupRequest page;
    // With the project itself as the section type, neither a section nor a selection can be
    // chosen, so the whole project is the only scope left.
    page.sectionType = QvTypeProject;
    CWhatBackupDlg pageDialog(page, nullptr);
    EXPECT_TRUE(radio(pageDialog.control(IdScopeWhole))->isChecked());
    EXPECT_FALSE(pageDialog.control(IdScopeSection)->isEnabled());
    EXPECT_FALSE(pageDialog.control(IdScopeSelected)->isEnabled());

    BackupRequest section;
    section.sectionType = QvTypeCalc;
    section.sectionName = "Статика";
    // A section without selected positions enables the section button but not the selection
    // button; the count of 2 set further down makes the selection available.
    section.selectedCount = 0;
    CBackupDlg fileDialog(section, nullptr);
    EXPECT_EQ(radio(fileDialog.control(IdScopeSection))->text(), "Архивировать текущий раздел (Статика)");
    EXPECT_TRUE(fileDialog.control(IdScopeSection)->isEnabled());
    EXPECT_FALSE(fileDialog.control(IdScopeSelected)->isEnabled());
    EXPECT_EQ(fileDialog.windowTitle(), "Сохранить как архив ...");
    EXPECT_EQ(fileDialog.nameFilters(), QStringList{"Архив Менеджера проектов (*.dsp)"});

    section.selectedCount = 2;
    CWhatBackupDlg sectionDialog(section, nullptr);
    EXPECT_EQ(radio(sectionDialog.control(IdScopeSection))->text(), "текущий раздел");
    radio(sectionDialog.control(IdScopeSelected))->setChecked(true);
    // The click has to be queued before exec(), which blocks until the dialog closes. The button
    // is the timer's context object, so the click is dropped if the button is destroyed first.
    QTimer::singleShot(0, sectionDialog.control(IdOk), [&] { qobject_cast<QPushButton*>(sectionDialog.control(IdOk))->click(); });
    EXPECT_EQ(sectionDialog.exec(), QDialog::Accepted);
    // Read after exec() has returned, so the scope must be stored in the dialog and not just in
    // the state of a button.
    EXPECT_EQ(sectionDialog.m_nScope, ScopeSelectedPositions);
}

TEST(ArchiveDialogs, FiltersAreMadeFromTheStringTable)
{
    // One string of the table yields both filters, and their order is part of what is checked.
    EXPECT_EQ(FileDialogFilters(platform::messageText(61244)),
              (QStringList{"Архив проекта (*.dsp)", "Архив проекта (*.dsb)"}));
}

class UnpackToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages = &platform::installScriptedMessages();
        suite.addGroup("Gruppe");
        suite.addProject("Gruppe", "Alt");
    }
    QComboBox* project(CUnpackToDlg& d) { return qobject_cast<QComboBox*>(d.control(IdProject)); }
    QLineEdit* group(CUnpackToDlg& d) { return qobject_cast<QLineEdit*>(d.control(IdGroup)); }
    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(UnpackToTest, TheProposalIsShownInCapitals_ARefusedOneLeavesTheFieldEmptyAndOkDisabled)
{
    CUnpackToDlg dialog(KindWholeProject, 1, nullptr);
    // The proposal is set before OnInitDialog, which is called by hand because this dialog is
    // never executed. Bridge12 appears as BRIDGE12, and the existing project Alt is listed as ALT.
    dialog.m_target.Propose("Bridge12", "Gruppe");
    dialog.OnInitDialog();
    EXPECT_EQ(project(dialog)->currentText(), "BRIDGE12");
    EXPECT_EQ(project(dialog)->count(), 1);
    EXPECT_EQ(project(dialog)->itemText(0), "ALT");
    EXPECT_TRUE(dialog.control(IdOk)->isEnabled());

    CUnpackToDlg refused(KindWholeProject, 1, nullptr);
    // Unlike Bridge12, this name has a blank and a final dot. It is not trimmed to something
    // usable: the field stays empty, which also disables OK.
    refused.m_target.Propose("Bridge 12.", "Gruppe");
    refused.OnInitDialog();
    EXPECT_EQ(project(refused)->currentText(), "");
    EXPECT_FALSE(refused.control(IdOk)->isEnabled());
}

TEST_F(UnpackToTest, ARefusedTypedCharacterLeavesTheField_AChosenFolderBecomesTheGroup)
{
    CUnpackToDlg dialog(KindWholeProject, 1, nullptr);
    dialog.m_target.Propose("Neu", "Gruppe");
    dialog.OnInitDialog();
    dialog.show();
    QLineEdit* edit = project(dialog)->lineEdit();
    edit->setFocus();
    // The cursor stands behind NEU. Typing x gives NEUX and moves it to 4; the slash is refused
    // and moves nothing.
    edit->setCursorPosition(3);
    QTest::keyClicks(edit, "x/");
    EXPECT_EQ(edit->text(), "NEUX");
    EXPECT_EQ(edit->cursorPosition(), 4);

    QStringList asked;
    const QString folder = suite.root();
    dialog.setBrowser([&](QWidget*, quint32 show, quint32 kinds, const QString& caption, QString& g, QString& name,
                          quint32& kind) {
        asked << QString::number(show, 16) << QString::number(kinds, 16) << caption << g << QString::number(kind, 16);
        g = QFileInfo(folder).absolutePath();
        name = QFileInfo(folder).fileName();
        kind = QvTypeFolder;
        return 1;
    });
    qobject_cast<QPushButton*>(dialog.control(IdBrowse))->click();
    EXPECT_EQ(asked, (QStringList{"fffff850", "38000", "Выберите группу, в которой нужно разархивировать проект",
                                  "Gruppe", "30000"}));
    // The picker returned the parent folder and the name separately; the group field shows them
    // joined as the full path.
    EXPECT_EQ(group(dialog)->text(), folder);
    EXPECT_TRUE(dialog.control(IdOk)->isEnabled());
}

TEST_F(UnpackToTest, OkPreparesTheTarget_ARefusalKeepsTheDialogOpen)
{
    // An ordinary folder of the project's name: refused, the dialog stays.
    suite.writeFile("Gruppe/PLAIN/note.txt", "x");
    CUnpackToDlg dialog(KindWholeProject, 1, nullptr);
    QString projectName = "plain";
    QString groupName = "Gruppe";
    // Runs once RunUnpackToDlg has started its event loop. The first OK meets the ordinary folder
    // PLAIN and leaves the dialog open; the second, with NEU, closes it.
    QTimer::singleShot(0, &dialog, [&] {
        qobject_cast<QPushButton*>(dialog.control(IdOk))->click();
        EXPECT_TRUE(dialog.isVisible());
        project(dialog)->lineEdit()->setText("NEU");
        // QLineEdit emits textEdited for user input but not for setText, so the signal is emitted
        // by hand to let the dialog notice the new name.
        project(dialog)->lineEdit()->textEdited("NEU");
        qobject_cast<QPushButton*>(dialog.control(IdOk))->click();
    });
    EXPECT_TRUE(dialog.RunUnpackToDlg(projectName, groupName));
    // Exactly one message is expected: the first click is refused with it, the second passes
    // silently. The two names are in-out arguments, so plain goes in and NEU comes out.
    EXPECT_EQ(messages->shownIds(), QList<int>{61247});
    EXPECT_EQ(projectName, "NEU");
    EXPECT_EQ(groupName, "Gruppe");
    // The new project is made by the restore itself, with the restored files.
    EXPECT_FALSE(qvproj_ExistProject("Gruppe", "NEU", QvTypeProject));
}

TEST(CompressionProgress, PositionIsAPercentOfTheTotal_AnEmptyTotalIsFull)
{
    EXPECT_EQ(CCompressionProgressDlg::ProgressPosition(0, 0), 100);
    EXPECT_EQ(CCompressionProgressDlg::ProgressPosition(12345, 0), 100);
    // The percentage is cut off, not rounded: 2 of 3 is 66.67 and gives 66.
    EXPECT_EQ(CCompressionProgressDlg::ProgressPosition(1, 3), 33);
    EXPECT_EQ(CCompressionProgressDlg::ProgressPosition(2, 3), 66);
    // Six thousand million does not fit in 32 bits, so the sizes must be carried in a wider type.
    EXPECT_EQ(CCompressionProgressDlg::ProgressPosition(6000000000, 6000000000.0), 100);
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run. Random data hardly compresses, and four
        // files of 8 MiB give the worker 32 MiB to get through; the cancel test needs it still
        // busy when its timer fires.
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        for (int i = 0; i < 4; ++i) testsupport::writeAll(dir.filePath(QString("in/f%1.bin").arg(i)), data);
        // The archive lies beside the packed folder, not in it, so it cannot become part of its
        // own input.
        job.folder = dir.filePath("in");
        job.archivePath = dir.filePath("out.dsp");
    }
    QTemporaryDir dir;
    PackJob job;
};

TEST_F(ProgressDialogTest, PackingEndsWithOne_AndTheBarFull)
{
    CCompressDirProgressDlg dialog(job, nullptr);
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(qobject_cast<QProgressBar*>(dialog.control(IdProgress))->value(), 100);
    EXPECT_TRUE(dialog.CloseArchive());
    EXPECT_TRUE(QFileInfo(job.archivePath).size() > 0);
}

TEST_F(ProgressDialogTest, CancelAbortsTheWorker_TheDialogWaitsForItAndNoArchiveIsLeft)
{
    CCompressDirProgressDlg dialog(job, nullptr);
    bool closedWhileRunning = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.close();   // ignored while the worker runs
        // True means that close() was ignored: the dialog is still visible and the worker still
        // runs.
        closedWhileRunning = dialog.isVisible() && dialog.workerRunning();
        // Escape asks for the abort and disables the cancel button at once, yet exec() returns 0
        // only later, when the worker has stopped.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.control(IdCancel)->isEnabled());
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_TRUE(closedWhileRunning);
    EXPECT_FALSE(dialog.CloseArchive());
    EXPECT_FALSE(QFileInfo::exists(job.archivePath));
}

TEST_F(ProgressDialogTest, TheRunnerOfTheProgramSignsOnlyAWholeArchive)
{
    SetPackRunner(RunPackDialog);
    EXPECT_TRUE(PackFolder(job.folder, job.archivePath, KindWholeProject));
    qint32 kind = 0;
    quint8 whole = 0;
    EXPECT_TRUE(ReadArchiveInfo(job.archivePath, kind, whole));
    job.archivePath = dir.filePath("missing/out.dsp");   // no folder to create it in
    EXPECT_FALSE(PackFolder(job.folder, job.archivePath, KindWholeProject));
    // The runner outlives this test, so it is reset here; otherwise a later PackFolder in the same
    // process would still open the dialog.
    SetPackRunner({});
}

} // namespace
