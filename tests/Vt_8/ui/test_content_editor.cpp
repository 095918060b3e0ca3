// The contents editor against the real position service in a temporary suite home: editing
// stories through the model, then the dialog's keys, clicks, widths and closing.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Vt_8/ContentEdit.h"
#include "Vt_8/Vt8DocTemplate.h"
#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "Vt_8/ui/ContentDlg.h"
#include "platform/MessageService.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/runtime/DdeApi.h"
#include "suite/settings/AtIni.h"
#include "suite/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace fixture;

namespace {

// Fixture for the tests below: the group Bau with the calculation project Halle, still without
// positions. A test adds positions, opens the section with openCalc(), drives a CContentEdit or
// CContentDlg on that document, and then reads the file and the service back past the model with
// tree() and page(), so that what was stored is checked apart from what the editor shows.
class ContentEditor : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // createPosition and calculationSectionFolder take no root argument, so the override has
        // to stand before the folder is asked for below.
        suite::setSuiteRootOverride(suite.root());
        addTemplate(
            109, QvTypeCalc, [] { return std::unique_ptr<CProjDoc>(new CVT8ProjDoc); },
            [](CProjDoc& doc) -> CDocView* { return new CVT8ProjView(qobject_cast<CVT8ProjDoc*>(&doc)); });
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeCalc, "Lagerhalle");
        folder = suite::calculationSectionFolder("Bau", "Halle");
        messages = &platform::installScriptedMessages();
        sectionHost.profile = QDir(suite.root()).filePath("dossier.ini");
    }
    void TearDown() override
    {
        // The presenter is installed outside the fixture, so it is taken out again here, or it
        // would still be in place for the next test.
        platform::setMessagePresenter(nullptr);
        SectionTest::TearDown();
    }
    // Null when the section does not open or the document is of another type, so callers assert
    // the result before using it. They also call OnCloseDocument() on it themselves.
    CVT8ProjDoc* openCalc()
    {
        return qobject_cast<CVT8ProjDoc*>(sectionHost.OpenProjectSection(QvTypeCalc, folder, "Halle", "Bau"));
    }
    void add(const QString& name, const QString& title = "T")
    {
        EXPECT_EQ(suite::createPosition("Bau", "Halle", name, title, "VT", 0, nullptr), AtlsrvDone);
    }
    QString page(const QString& name)
    {
        QString p;
        atlsrv_GetPosStartPageNum("Bau", "Halle", name, p);
        return p;
    }
    // The file as a report reads it: per position "name:enabled [before] [after]".
    QStringList tree(const QStringList& names)
    {
        CVT8ProjContent content;
        EXPECT_TRUE(content.OpenContent(folder, CVT8ProjContent::Mode::Read));
        QStringList out;
        // A name without an entry still yields a line: in the first story below C1 has no section
        // in the file and comes out as "C1:1 [] []", so a missing entry counts as enabled.
        for (const QString& n : names) {
            QList<CVT8ContentLine> before, after;
            content.ReadContentLines(n, before, true);
            content.ReadContentLines(n, after, false);
            // Three texts and the switch: C1=a without an Enable key gives "a|||1".
            const auto dump = [](const QList<CVT8ContentLine>& lines) {
                QStringList t;
                for (const CVT8ContentLine& l : lines) t.append(QString("%1|%2|%3|%4").arg(l.c1, l.c2, l.c3).arg(l.enabled));
                return t.join(',');
            };
            out.append(QString("%1:%2 [%3] [%4]").arg(n).arg(content.IsPosEnabled(n)).arg(dump(before), dump(after)));
        }
        return out;
    }
    // Shows the rows the model holds: "c1 A1 a" is a comment switched on that belongs to A1, with
    // a in its first column; "P0 B1 B1" is the line of position B1, switched off.
    static QStringList rows(const CContentEdit& edit)
    {
        QStringList out;
        for (const ContentRow& r : edit.Rows())
            out.append(QString("%1%2 %3 %4").arg(r.kind == ContentRow::Position ? "P" : "c").arg(r.enabled).arg(r.position, r.text[0]));
        return out;
    }
    QString contentPath() const { return folder + "/content.ini"; }

    testsupport::SuiteFixture suite;
    QString folder;
    platform::ScriptedMessages* messages = nullptr;
};

// Runs "insert R", "add", "delete R", "toggle R", "on", "off", "edit R C TEXT" on the model.
void run(CContentEdit& edit, const QStringList& actions)
{
    // Row numbers count at the moment the action runs: after "delete 0" the following "toggle 2"
    // hits B1, which had been row 3. Return values are dropped, as a story is judged by rows,
    // messages and file.
    for (const QString& a : actions) {
        const QStringList w = a.split(' ');
        if (w[0] == "insert") edit.Insert(w[1].toInt());
        else if (w[0] == "add") edit.Add();
        else if (w[0] == "delete") edit.Delete(w[1].toInt());
        else if (w[0] == "toggle") edit.Toggle(w[1].toInt());
        else if (w[0] == "on" || w[0] == "off") edit.SetAll(w[0] == "on");
        else if (w[0] == "edit") edit.Edit(w[1].toInt(), w[2].toInt(), a.section(' ', 3));
        else ADD_FAILURE() << a.toStdString();
    }
}

} // namespace

// Runs each story on the same starting file with a newly opened document, so none depends on the
// one before. "insert 3" puts a comment where B1 stood and moves B1 to row 4, so "edit 3 0 x"
// fills the new line; "add" makes row 5.
TEST_F(ContentEditor, EditingStoriesEndInTheFileAndTheService)
{
    // C1 in this text is the key of a comment's first column, not the position C1, which has no
    // entry here.
    const QByteArray start = "[A1]\r\nEnable=1\r\n[A1\\Before]\r\nC1=a\r\n[A1\\After]\r\nC1=z\r\n[B1]\r\nEnable=0\r\n";
    struct Story {
        const char* what;
        QStringList actions;
        QStringList rows;      // the rows afterwards (empty: not checked)
        // Left empty, this is not checked either; pageB1 and messages are compared in every story,
        // where empty means no page and no message.
        QStringList file;      // the tree after saving
        QString pageB1;        // B1's page in the service
        QList<int> messages;
    };
    // Rows at the start: 0 c a (A1 before), 1 P A1, 2 c z (A1 after), 3 P B1, 4 P C1.
    const Story stories[] = {
        {"nothing done: nothing written", {}, {"c1 A1 a", "P1 A1 A1", "c1 A1 z", "P0 B1 B1", "P1 C1 C1"},
         {"A1:1 [a|||1] [z|||1]", "B1:0 [] []", "C1:1 [] []"}, "", {}},
        {"insert in front of a position line: its last Before line", {"insert 3", "edit 3 0 x"}, {},
         {"A1:1 [a|||1] [z|||1]", "B1:0 [x|||1] []", "C1:1 [] []"}, "", {}},
        {"insert in front of the first comment: the first Before line", {"insert 0", "edit 0 1 first"}, {},
         {"A1:1 [|first||1,a|||1] [z|||1]", "B1:0 [] []", "C1:1 [] []"}, "", {}},
        {"add: an After line of the last position", {"add", "edit 5 2 end"}, {},
         {"A1:1 [a|||1] [z|||1]", "B1:0 [] []", "C1:1 [] [||end|1]"}, "", {}},
        {"a comment switched off stays with Enable=0", {"toggle 2"}, {},
         {"A1:1 [a|||1] [z|||0]", "B1:0 [] []", "C1:1 [] []"}, "", {}},
        {"delete a comment, toggle a position", {"delete 0", "toggle 2"}, {"P1 A1 A1", "c1 A1 z", "P1 B1 B1", "P1 C1 C1"},
         {"A1:1 [] [z|||1]", "B1:1 [] []", "C1:1 [] []"}, "", {}},
        {"a position line cannot be deleted, nothing focused neither", {"delete 1", "delete -1", "insert -1"}, {},
         {"A1:1 [a|||1] [z|||1]", "B1:0 [] []", "C1:1 [] []"}, "", {61257, 61256, 61256}},
        {"all off, then on", {"off"}, {}, {"A1:0 [a|||0] [z|||0]", "B1:0 [] []", "C1:0 [] []"}, "", {}},
        {"a start page goes to the service", {"edit 3 2 12"}, {}, {"A1:1 [a|||1] [z|||1]", "B1:0 [] []", "C1:1 [] []"}, "12", {}},
        {"a long page is cut to 8", {"edit 3 2 123456789"}, {}, {}, "12345678", {61271}},
        {"a page with a dash is refused", {"edit 3 2 1-2"}, {}, {}, "", {61272}},
        {"names and titles of position lines are read-only", {"edit 1 0 X", "edit 1 1 Y"}, {"c1 A1 a", "P1 A1 A1", "c1 A1 z", "P0 B1 B1", "P1 C1 C1"},
         {}, "", {}},
        {"line breaks become blanks", {"edit 0 0 two\nlines"}, {}, {"A1:1 [two lines|||1] [z|||1]", "B1:0 [] []", "C1:1 [] []"}, "", {}},
    };
    add("A1");
    add("B1");
    add("C1");
    for (const Story& s : stories) {
        testsupport::writeAll(contentPath(), start);
        // The positions stay in the service across the stories, so the page is wiped here;
        // otherwise 12345678 from the long page would still be there when the refused "1-2" is
        // checked.
        atlsrv_SetPosStartPageNum("Bau", "Halle", "B1", "");
        CVT8ProjDoc* doc = openCalc();
        ASSERT_TRUE(doc) << s.what;
        messages->shown.clear();
        {
            CContentEdit edit(*doc);
            ASSERT_TRUE(edit.Open()) << s.what;
            run(edit, s.actions);
            if (!s.rows.isEmpty()) {
                EXPECT_EQ(rows(edit), s.rows) << s.what;
            }
            // Save() alone does not replace content.ini; that comes with Close(true), as the test
            // of the failed rewrite shows, so the file is read after both.
            EXPECT_TRUE(edit.Save()) << s.what;
            EXPECT_TRUE(edit.Close(true)) << s.what;
        }
        if (!s.file.isEmpty()) {
            EXPECT_EQ(tree({"A1", "B1", "C1"}), s.file) << s.what;
        }
        EXPECT_EQ(page("B1"), s.pageB1) << s.what;
        EXPECT_EQ(messages->shownIds(), s.messages) << s.what;
        // Compares bytes as well, since the same tree could also come from a file rewritten in
        // another form.
        if (s.actions.isEmpty()) {
            EXPECT_EQ(testsupport::readAll(contentPath()), start) << s.what;
        }
        doc->OnCloseDocument();
    }
}

TEST_F(ContentEditor, OnlyThePositionEditedIsRewrittenAndASecondEditorIsRefused)
{
    add("A1");
    add("B1");
    // An entry the editor would write differently (no Enable key) shows what is left alone.
    testsupport::writeAll(contentPath(), "[A1]\r\n[A1\\After]\r\nC1=keep\r\n[B1]\r\nEnable=1\r\n");
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    CContentEdit edit(*doc);
    ASSERT_TRUE(edit.Open());
    // A document takes one editor at a time: the second gets message 79 while the first is open.
    CContentEdit second(*doc);
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(messages->shownIds(), QList<int>{79});
    // Row 0 is A1, row 1 its comment keep, so B1 stands in row 2.
    EXPECT_EQ(edit.Row(2).position, "B1");
    ASSERT_TRUE(edit.Edit(2, CContentEdit::ColPage, "7"));
    ASSERT_TRUE(edit.Save());
    ASSERT_TRUE(edit.Close(true));
    EXPECT_EQ(page("B1"), "7");
    EXPECT_EQ(page("A1"), "");
    EXPECT_EQ(edit.SentPages(), QStringList{"B1"});
    const QByteArray after = testsupport::readAll(contentPath());
    // A1's section has to come back without an added Enable key. How B1 is written is left open,
    // so the check looks at the start of the file.
    EXPECT_TRUE(after.startsWith("[A1]\r\n[A1\\After]\r\nC1=keep\r\n")) << after.constData();
    doc->OnCloseDocument();
}

TEST_F(ContentEditor, APositionDeletedWhileEditingKeepsItsLines)
{
    add("A1");
    add("B1");
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    CContentEdit edit(*doc);
    ASSERT_TRUE(edit.Open());
    edit.Insert(1);                       // a Before line of B1
    edit.Edit(1, 0, "note");
    edit.Edit(2, CContentEdit::ColPage, "3");
    // Deleted elsewhere: the service tells the section, whose record goes.
    AtlsrvPosRequest request{"Bau", "Halle", "B1", {}, {}, {}};
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvRemove, request), AtlsrvDone);
    // The test delivers the notice itself; the next line makes sure the record is gone before
    // saving.
    doc->OnDDE_NtfPosDel("B1");
    ASSERT_EQ(doc->FindPosition("B1"), nullptr);
    EXPECT_TRUE(edit.Save());
    EXPECT_TRUE(edit.Close(true));
    // The comment is filed under the position's name and so survives without the record; the page
    // has no position left to go to and is not sent.
    EXPECT_EQ(tree({"B1"}), QStringList{"B1:1 [note|||1] []"});
    EXPECT_TRUE(edit.SentPages().isEmpty());
    doc->OnCloseDocument();
}

TEST_F(ContentEditor, AnEmptySectionGivesAnEmptyGridAndAddDoesNothing)
{
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    CContentEdit edit(*doc);
    ASSERT_TRUE(edit.Open());
    EXPECT_EQ(edit.rowCount(), 0);
    // An added comment becomes an After line of the last position. Without a position there is
    // nothing to hang it on, so -1 comes back and the model counts as unchanged.
    EXPECT_EQ(edit.Add(), -1);
    EXPECT_EQ(edit.rowCount(), 0);
    EXPECT_FALSE(edit.IsChanged());
    doc->OnCloseDocument();
}

TEST_F(ContentEditor, DeletingTheLastRowFocusesTheNewLastRow)
{
    add("A1");
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    CContentEdit edit(*doc);
    ASSERT_TRUE(edit.Open());
    EXPECT_EQ(edit.Add(), 1);
    EXPECT_EQ(edit.Add(), 2);
    // Delete() returns the row to focus next: with rows 0 to 2, removing 2 gives 1. A refused
    // delete gives -1, and removing row 1 leaves just the position line, row 0.
    EXPECT_EQ(edit.Delete(2), 1);
    EXPECT_EQ(edit.Delete(0), -1);        // the position line
    EXPECT_EQ(edit.Delete(1), 0);
    doc->OnCloseDocument();
}

// ---- the dialog --------------------------------------------------------------------------------

TEST_F(ContentEditor, DialogEnterWalksHeaderClicksToggleAndWidthsAreKept)
{
    add("A1");
    add("B1");
    // Neither the negative nor the oversized width is taken over, and although two values are
    // stored, four come back, so the dialog has a full set to start with.
    ini_write_string(sectionHost.profile, "VT8ContentDlg", "ColumnWidths", "-5,99999");
    EXPECT_EQ(CContentDlg::ReadColumnWidths(sectionHost.profile), (QList<long>{20, 70, 350, 47}));
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    {
        CContentDlg dialog(*doc);
        ASSERT_TRUE(dialog.Open());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        CContentGridCtrl* grid = dialog.grid();
        EXPECT_EQ(grid->windowTitle(), QString());
        EXPECT_EQ(dialog.windowTitle(), "Содержание");
        // Enter from the name of A1 walks to its title, its page, then to the next row.
        grid->setFocus();
        grid->setCurrentIndex(dialog.model().index(0, 0));
        for (int i = 0; i < 3; ++i) {
            // Once a cell has an open editor, the focus sits in that child and not in the grid, so
            // the key goes where a user's would.
            QTest::keyClick(grid->focusWidget() ? grid->focusWidget() : grid, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_EQ(grid->currentIndex().column(), 0);
        // The page of B1 is being edited after one more Enter twice; type and Enter commits it.
        grid->setCurrentIndex(dialog.model().index(1, 2));
        QCoreApplication::processEvents();
        // Making the page cell current is enough to open its editor; no key or double click is
        // sent.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->setText("9");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.model().Row(1).text[2], "9");
        EXPECT_EQ(grid->currentIndex(), dialog.model().index(1, 2));   // the last cell stays
        // A click on the switch of row 0 flips it and leaves the focus.
        QHeaderView* header = grid->verticalHeader();
        // A header gets its mouse events through the viewport, so the click goes there: the middle
        // of the width, three pixels below the top edge of row 0.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, header->sectionViewportPosition(0) + 3));
        EXPECT_EQ(dialog.model().Row(0).enabled, 0);
        EXPECT_EQ(grid->currentIndex(), dialog.model().index(1, 2));
        // Nothing focused: "&Вставить" tells 61256.
        grid->setCurrentIndex({});
        messages->shown.clear();
        dialog.button(CContentDlg::IdInsert)->click();
        EXPECT_EQ(messages->shownIds(), QList<int>{61256});
        // The neighbour takes the difference of a dragged border; the last one does not narrow.
        QHeaderView* columns = grid->horizontalHeader();
        const int w0 = columns->sectionSize(0), w1 = columns->sectionSize(1), w2 = columns->sectionSize(2);
        columns->resizeSection(0, w0 + 10);
        // Widening column 0 by 10 takes 10 from column 1, so the sum stays. Column 2 has no
        // neighbour to its right to take up the 5 and goes back to w2.
        EXPECT_EQ(columns->sectionSize(1), w1 - 10);
        columns->resizeSection(2, w2 - 5);
        EXPECT_EQ(columns->sectionSize(2), w2);
        dialog.button(CContentDlg::IdOutput)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(page("B1"), "9");
    EXPECT_EQ(tree({"A1"}), QStringList{"A1:0 [] []"});
    QList<long> saved;
    ini_read_longs(sectionHost.profile, "VT8ContentDlg", "ColumnWidths", saved);
    EXPECT_EQ(saved.size(), 4);
    // Reading the stored widths back unchanged shows that the dialog writes values its own reader
    // accepts.
    EXPECT_EQ(CContentDlg::ReadColumnWidths(sectionHost.profile), saved);
    doc->OnCloseDocument();
}

TEST_F(ContentEditor, ClosingWithChangesAsksAndNoLeavesTheFileAsItWas)
{
    add("A1");
    const QByteArray start = "[A1]\r\nEnable=1\r\n";
    testsupport::writeAll(contentPath(), start);
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    // Both rounds use one document, so the second Open() also depends on the first dialog having
    // let go of the contents.
    for (int answer : {platform::IdCancel, platform::IdNo}) {
        CContentDlg dialog(*doc);
        ASSERT_TRUE(dialog.Open());
        dialog.model().Toggle(0);
        messages->shown.clear();
        messages->answer(answer);
        dialog.button(CContentDlg::IdClose)->click();
        EXPECT_EQ(messages->shownIds(), QList<int>{61289});
        if (answer == platform::IdCancel) {
            EXPECT_TRUE(dialog.model().IsOpen());   // stays open
            // reject() asks the same question again, so it needs an answer of its own; No then
            // discards the toggle.
            messages->answer(platform::IdNo);
            dialog.reject();
        }
        EXPECT_FALSE(dialog.model().IsOpen());
        EXPECT_EQ(testsupport::readAll(contentPath()), start);
    }
    {
        CContentDlg dialog(*doc);
        ASSERT_TRUE(dialog.Open());
        dialog.model().Toggle(0);
        messages->answer(platform::IdYes);
        dialog.reject();
        // The result tells how the dialog was left, not whether anything was stored: Yes has
        // written the toggle although the dialog counts as rejected.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(tree({"A1"}), QStringList{"A1:0 [] []"});
    doc->OnCloseDocument();
}

TEST_F(ContentEditor, AFailedRewriteIsToldKeepsTheEditsAndTheOldFile)
{
    add("A1");
    const QByteArray start = "[A1]\r\nEnable=1\r\n";
    testsupport::writeAll(contentPath(), start);
    CVT8ProjDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    CContentEdit edit(*doc);
    ASSERT_TRUE(edit.Open());
    edit.Toggle(0);
    ASSERT_TRUE(edit.Save());
    // Something that cannot be replaced stands where the file goes (root can write anywhere).
    const QString aside = folder + "/content.aside";
    ASSERT_TRUE(QFile::rename(contentPath(), aside));
    // The inner folder keeps the obstacle from being empty, so it cannot be removed like an empty
    // directory to make room.
    ASSERT_TRUE(QDir().mkpath(contentPath() + "/busy"));
    messages->shown.clear();
    EXPECT_FALSE(edit.Close(true));
    EXPECT_EQ(messages->shownIds(), QList<int>{61297});
    // After a failure the editor has to remain open and changed, or there would be nothing left to
    // try again with.
    EXPECT_TRUE(edit.IsOpen());
    EXPECT_TRUE(edit.IsChanged());
    // The folder goes first, since QFile::rename() does not overwrite an existing target.
    ASSERT_TRUE(QDir(contentPath()).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, contentPath()));
    EXPECT_EQ(testsupport::readAll(contentPath()), start);
    // Tried again: the edits are still there.
    EXPECT_TRUE(edit.Save());
    EXPECT_TRUE(edit.Close(true));
    EXPECT_EQ(tree({"A1"}), QStringList{"A1:0 [] []"});
    doc->OnCloseDocument();
}
