// The new-document wizard and the document types sheet offscreen, with scripted messages and a
// fake desktop opener on PATH.
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Winword/Newdoc.h"
#include "Winword/ui/NewDocDlg.h"
#include "doctypes/ui/DocumentTypesPS.h"
#include "platform/MessageService.h"
#include "sections/Dsshell.h"
#include "suite/runtime/SummaryInfo.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Puts a wizard or sheet into a closed environment: a suite tree with one project, a temporary
// configuration folder and a fake xdg-open found first on PATH. Dialogs are driven through their
// child widgets, and what they say is read from messages. Environment variables, presenter and
// wizard memory belong to the whole process, so SetUp() and TearDown() have to set and restore
// them in pairs.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The script appends its first argument to a file named after itself, xdg-open.args in
        // bin, where the test can read which document was to be opened.
        ASSERT_TRUE(writeAll(bin.path() + "/xdg-open", "#!/bin/sh\necho \"$1\" >> \"$0.args\"\n"));
        // Without the execute bit the search along PATH would pass over the script.
        QFile::setPermissions(bin.path() + "/xdg-open", QFile::permissions(bin.path() + "/xdg-open") | QFile::ExeOwner);
        // The temporary folder comes first so that the fake wins over an installed xdg-open.
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        messages = &platform::installScriptedMessages();
        suite.addGroup("Bau");
        suite.addProject("Bau", "P1", QvTypeWord);
        folder = QDir::cleanPath(suite.addSection("Bau", "P1", QvTypeWord));
        // The memory outlives a dialog and a test; cleared, the first wizard of a test starts with
        // nothing remembered.
        winword::wizardMemory() = {};
    }
    void TearDown() override
    {
        platform::setMessagePresenter(nullptr);
        qputenv("PATH", savedPath);
        // qgetenv() gives an empty value both for an unset and for an empty variable. Both end up
        // unset, which the XDG rules treat alike.
        if (savedConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    static QStringList tabs(QTabWidget* t)
    {
        QStringList list;
        for (int i = 0; i < t->count(); ++i) list.append(t->tabText(i));
        return list;
    }
    // Controls carry their numeric id as object name. The search stays within one page because
    // pages share ids, as IdList on both pages of the types sheet does. A missing control gives
    // nullptr.
    template <class T> static T* control(QWidget* page, int id) { return page->findChild<T*>(QString::number(id)); }

    QTemporaryDir bin, config;
    QByteArray savedPath, savedConfig;
    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
    QString folder;
};

TEST_F(Wizard, PagesChecksCreationAndMemory)
{
    using winword::ui::CNewDocDlg;
    using winword::ui::CNewWordDocPage;
    QString made;
    {
        // The inner block ends this dialog before the second one is made, so what the second one
        // shows must come from the wizard memory.
        CNewDocDlg dialog(folder);
        // Without the word processor's templates folder: the suite's templates, then the other types.
        EXPECT_EQ(tabs(dialog.Tabs()), (QStringList{"Archform", QString::fromUtf8("Зарегистрированные типы документов")}));
        EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply));
        QWidget* page = dialog.Tabs()->widget(0);
        auto* list = control<QTreeWidget>(page, CNewWordDocPage::IdList);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_EQ(list->topLevelItem(0)->text(0), QString::fromUtf8("Записка.ott"));
        control<QLineEdit>(page, CNewWordDocPage::IdTitle)->setText(QString::fromUtf8("Расчёт балки Б-1"));
        control<QLineEdit>(page, CNewWordDocPage::IdAuthor)->setText(QString::fromUtf8("Иванов И.И."));
        // The .ott row asks for .odt: a .docx name is refused and the sheet stays.
        control<QLineEdit>(page, CNewWordDocPage::IdName)->setText("Report.docx");
        dialog.accept();
        EXPECT_EQ(messages->shownIds().size(), 1);
        EXPECT_EQ(messages->shown.value(0).text, platform::messageText(131, {".odt"}));
        // The result is still the initial 0: accept() came back without closing the sheet, and the
        // same dialog can go on with a corrected name.
        EXPECT_EQ(dialog.result(), 0);
        // The letter row asks for .docx; a double click is OK.
        control<QLineEdit>(page, CNewWordDocPage::IdName)->setText("Report");
        QTreeWidgetItem* letter = list->topLevelItem(1);
        // Emitting the signal by hand does not move the current row as a real click would, so the
        // row is set first.
        list->setCurrentItem(letter);
        emit list->itemDoubleClicked(letter, 0);
        ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
        // OK and creation are two steps: accept() checks the input and remembers it,
        // CreateDocument() then writes the file and puts its name into made. "Report" on the .docx
        // row gives Report.docx.
        ASSERT_TRUE(dialog.CreateDocument(made));
    }
    EXPECT_EQ(made, "Report.docx");
    const suite::DocumentSummary summary = suite::ReadDocumentSummary(folder + "/Report.docx");
    EXPECT_EQ(summary.title, QString::fromUtf8("Расчёт балки Б-1"));
    EXPECT_EQ(summary.author, QString::fromUtf8("Иванов И.И."));
    // The opener is a separate process and may finish later, so its file is polled. trimmed()
    // takes off the line end that echo adds.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readAll(bin.path() + "/xdg-open.args")).trimmed(), folder + "/Report.docx", 5000);

    // The second wizard of the run: the page, the row, title and author of the last OK; a taken name is refused.
    CNewDocDlg again(folder);
    QWidget* page = again.Tabs()->currentWidget();
    EXPECT_EQ(again.Tabs()->currentIndex(), 0);
    EXPECT_EQ(control<QLineEdit>(page, CNewWordDocPage::IdTitle)->text(), QString::fromUtf8("Расчёт балки Б-1"));
    EXPECT_EQ(control<QLineEdit>(page, CNewWordDocPage::IdAuthor)->text(), QString::fromUtf8("Иванов И.И."));
    // The name is the one field that is not carried over; title, author and row are.
    EXPECT_TRUE(control<QLineEdit>(page, CNewWordDocPage::IdName)->text().isEmpty());
    auto* list = control<QTreeWidget>(page, CNewWordDocPage::IdList);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    control<QLineEdit>(page, CNewWordDocPage::IdName)->setText("Report");
    // The record still holds the refusal from the first dialog, which would spoil the count.
    messages->shown.clear();
    again.accept();
    EXPECT_EQ(messages->shownIds().size(), 1);
    // The remembered row asks for .docx, so "Report" means Report.docx, which the first wizard has
    // already made.
    EXPECT_EQ(messages->shown.value(0).text, platform::messageText(138));
    // No row: the blank document.
    list->clearSelection();
    control<QLineEdit>(page, CNewWordDocPage::IdName)->setText("Blank");
    again.accept();
    ASSERT_EQ(again.result(), int(QDialog::Accepted));
    ASSERT_TRUE(again.CreateDocument(made));
    EXPECT_EQ(made, "Blank.docx");
    EXPECT_TRUE(QFile::exists(folder + "/Blank.docx"));
}

TEST_F(Wizard, TheOtherPageWantsARowAndCreatesThroughTheType)
{
    using winword::ui::CNewDocDlg;
    using winword::ui::CNewOtherDocPage;
    const QString start = QDir::cleanPath(suite.root() + "/dossier");
    ASSERT_TRUE(writeAll(start + "/notiz.txt", "Vorlage"));
    {
        // The type is saved before the wizard is made, so that the wizard finds it in the stored
        // configuration.
        doctypes::DocTypesModel model;
        model.Load();
        model.InsertNew(-1, {"Notiz", "notiz.txt"});
        ASSERT_TRUE(model.Save());
    }
    CNewDocDlg dialog(folder);
    dialog.Tabs()->setCurrentIndex(dialog.Tabs()->count() - 1);
    QWidget* page = dialog.Tabs()->currentWidget();
    auto* list = control<QTreeWidget>(page, CNewOtherDocPage::IdList);
    QTreeWidgetItem* notiz = nullptr;
    // Found by its text, since the list may hold other types and the row number is not fixed.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(0) == "Notiz") notiz = list->topLevelItem(row);
    ASSERT_TRUE(notiz);
    EXPECT_EQ(notiz->text(1), ".txt");
    list->clearSelection();
    control<QLineEdit>(page, CNewOtherDocPage::IdName)->setText("Mein");
    dialog.accept();
    EXPECT_EQ(messages->shownIds().size(), 1);
    // Without a row this page refuses, unlike the template page, where the same state gives a
    // blank document.
    EXPECT_EQ(messages->shown.value(0).text, platform::messageText(132));
    list->setCurrentItem(notiz);
    dialog.accept();
    ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    QString made;
    ASSERT_TRUE(dialog.CreateDocument(made));
    EXPECT_EQ(made, "Mein.txt");
    // The content is that of notiz.txt, so the new file is a copy of the type's template under the
    // typed name with the template's extension.
    EXPECT_EQ(readAll(folder + "/Mein.txt"), "Vorlage");
}

// Answers the next modal dialog with fill, then OK.
void onNextDialog(std::function<void(QDialog*)> fill)
{
    // Must be called before the click that opens the dialog: the click blocks in the dialog's own
    // event loop, and the timer fires there. fill is captured by value because this function has
    // long returned by then.
    QTimer::singleShot(0, [fill] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        fill(dialog);
        dialog->accept();
        // A refused OK leaves the dialog open. It is cancelled here, otherwise the blocked click
        // would never return.
        if (dialog->isVisible()) dialog->reject();
    });
}

TEST_F(Wizard, TheDocumentTypesSheetEditsBothPagesAndSavesOnOkOnly)
{
    using doctypes::ui::CDocumentTypesPS;
    const QString start = QDir::cleanPath(suite.root() + "/dossier");
    const QString cfg = start + "/Document.cfg";
    ASSERT_TRUE(writeAll(start + "/a.dotx", "a"));
    // The [Mine] section is foreign to the sheet and is there to show that saving leaves it in
    // place.
    ASSERT_TRUE(writeAll(cfg, "[New]\nA=a.dotx\n[Open]\ntxt=gedit %s\n[Mine]\nkeep=1\n"));
    const QByteArray before = readAll(cfg);
    {
        CDocumentTypesPS sheet;
        QWidget* newPage = sheet.Tabs()->widget(0);
        auto* list = control<QTreeWidget>(newPage, CDocumentTypesPS::IdList);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_TRUE(control<QPushButton>(newPage, CDocumentTypesPS::IdDelete)->isEnabled());
        // Queued for the question that the Delete button asks.
        messages->answer(platform::IdOk);
        control<QPushButton>(newPage, CDocumentTypesPS::IdDelete)->click();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_FALSE(control<QPushButton>(newPage, CDocumentTypesPS::IdEdit)->isEnabled());
        sheet.reject();
    }
    // Compared byte for byte: deleting the row and then cancelling must leave the file exactly as
    // it was.
    EXPECT_EQ(readAll(cfg), before);

    // Loaded from the unchanged file, so row A is back, and the new row B makes two.
    CDocumentTypesPS sheet;
    QWidget* newPage = sheet.Tabs()->widget(0);
    QWidget* openPage = sheet.Tabs()->widget(1);
    QTemporaryDir outside;
    ASSERT_TRUE(writeAll(outside.path() + "/b.ott", "b"));
    onNextDialog([&](QDialog* d) {
        d->findChild<QLineEdit*>("1073")->setText("B");
        d->findChild<QLineEdit*>("1074")->setText(outside.path() + "/b.ott");
    });
    control<QPushButton>(newPage, CDocumentTypesPS::IdNew)->click();
    auto* newList = control<QTreeWidget>(newPage, CDocumentTypesPS::IdList);
    ASSERT_EQ(newList->topLevelItemCount(), 2);
    EXPECT_EQ(newList->topLevelItem(0)->text(0), "B");   // at the selected row
    EXPECT_EQ(newList->topLevelItem(0)->text(1), "b.ott");
    // The template from outside is copied into the suite's folder as soon as the entry is made,
    // before the sheet itself is accepted.
    EXPECT_TRUE(QFile::exists(start + "/b.ott"));
    // The open page: edit the one row, add a second, delete the first.
    auto* openList = control<QTreeWidget>(openPage, CDocumentTypesPS::IdList);
    ASSERT_EQ(openList->topLevelItemCount(), 1);
    onNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("1073")->setText("Text"); });
    control<QPushButton>(openPage, CDocumentTypesPS::IdEdit)->click();
    EXPECT_EQ(openList->topLevelItem(0)->text(1), "Text");
    onNextDialog([](QDialog* d) {
        // The existing row is "txt", so the refusal of "TXT" shows that extensions are compared
        // without regard to case.
        d->findChild<QLineEdit*>("1076")->setText("TXT");   // in use: refused, the dialog stays
        d->findChild<QLineEdit*>("1074")->setText("/usr/bin/gedit");
    });
    messages->shown.clear();
    control<QPushButton>(openPage, CDocumentTypesPS::IdNew)->click();
    EXPECT_EQ(messages->shownIds(), QList<int>{61300});
    EXPECT_EQ(openList->topLevelItemCount(), 1);
    onNextDialog([](QDialog* d) {
        // The entry is tidied on the way in: ".md" is stored as "md", and the program without a
        // placeholder gets " %s" added.
        d->findChild<QLineEdit*>("1076")->setText(".md");
        d->findChild<QLineEdit*>("1074")->setText("/usr/bin/gedit");
    });
    control<QPushButton>(openPage, CDocumentTypesPS::IdNew)->click();
    ASSERT_EQ(openList->topLevelItemCount(), 2);
    EXPECT_EQ(openList->topLevelItem(0)->text(0), "md");
    EXPECT_EQ(openList->topLevelItem(0)->text(2), "/usr/bin/gedit %s");
    // The new row went in at 0, so row 1 is the old txt entry. After its deletion md is the one
    // left.
    openList->setCurrentItem(openList->topLevelItem(1));
    messages->answer(platform::IdOk);
    control<QPushButton>(openPage, CDocumentTypesPS::IdDelete)->click();
    sheet.accept();
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));

    // Read back through a separate class, so the checks concern the saved file and not the state
    // of the sheet.
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    ASSERT_EQ(commands.m_newCommands.size(), 2u);
    EXPECT_EQ(commands.m_newCommands[0]->m_szName, "B");
    ASSERT_EQ(commands.m_openCommands.size(), 1u);
    EXPECT_EQ(commands.m_openCommands[0]->m_szExtension, "md");
    EXPECT_TRUE(readAll(cfg).contains("keep=1"));
}

TEST_F(Wizard, AFailedSaveKeepsTheSheetAndItsEdits)
{
    using doctypes::ui::CDocumentTypesPS;
    const QString start = QDir::cleanPath(suite.root() + "/dossier");
    // A Document.cfg that cannot be read (here: a folder in its place) is never written over.
    QFile::remove(start + "/Document.cfg");
    // A folder under the file's name makes reading fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(start + "/Document.cfg"));
    CDocumentTypesPS sheet;
    sheet.Model().InsertNew(-1, {"Z", "z.dotx"});
    messages->shown.clear();
    sheet.accept();
    EXPECT_NE(sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(messages->shownIds(), QList<int>{61296});
    EXPECT_TRUE(QFileInfo(start + "/Document.cfg").isDir());
    // The unsaved row and the changed mark must survive the failure, so that the user can try OK
    // again.
    EXPECT_EQ(sheet.Model().newRows.size(), 1);
    EXPECT_TRUE(sheet.Model().newChanged);
}

} // namespace
