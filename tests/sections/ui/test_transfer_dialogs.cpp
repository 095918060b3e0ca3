// The small dialogs of copying and sorting positions: the answers of the overwrite question, the
// OK rule of the duplicate dialog and what the sort dialog hands back.
#include "platform/MessageService.h"
#include "sections/ui/PosDuplDlg.h"
#include "sections/ui/PosOverriteDlg.h"
#include "sections/Placer.h"
#include "sections/ui/SortType.h"
#include "sections/ui/TransferDialogs.h"

#include <QApplication>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A sample name rule to pass to the duplicate dialog. The empty name needs its own test, because
// the loop would find nothing wrong with it.
bool onlyLetters(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!c.isLetter()) return false;
    return true;
}

TEST(TransferDialogs, EachOverwriteButtonGivesItsAnswer)
{
    // The flag is the expected m_bAll: of the four answers, only IdOk stands for the positions
    // that follow as well.
    const QList<std::pair<int, bool>> answers = {
        {platform::IdYes, false}, {platform::IdOk, true}, {platform::IdNo, false}, {platform::IdCancel, false}};
    for (auto [answer, all] : answers) {
        CPosOverriteDlg dialog("Brücke (Bau)", "P1");
        EXPECT_EQ(dialog.field(CPosOverriteDlg::IdTargetTitle)->text(), "Brücke (Bau)");
        EXPECT_TRUE(dialog.field(CPosOverriteDlg::IdPositionName)->isReadOnly());
        // The buttons are found by object name, "answer" followed by the number of the answer they
        // give.
        auto* button = dialog.findChild<QPushButton*>(QString("answer%1").arg(answer));
        ASSERT_TRUE(button);
        // The click has to be queued before exec, which doesn't return until the dialog closes; it
        // then runs in the dialog's own event loop.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), answer);
        EXPECT_EQ(dialog.m_bAll, all);
    }
    CPosOverriteDlg escaped("T", "P1");
    // Closing the dialog without a button counts as the cancel answer, so a caller needn't handle
    // a further result.
    QTimer::singleShot(0, &escaped, &QDialog::reject);
    EXPECT_EQ(escaped.exec(), platform::IdCancel);
}

TEST(TransferDialogs, AnsweringAllOnceAnswersTheRestOfThatTransfer)
{
    sections::ui::installTransferDialogs();
    int shown = 0;
    // Must be called before Ask, which blocks while its dialog is open. The button name is
    // captured by value, because the timer fires after this function has returned.
    auto clickWhenShown = [&shown](const char* button) {
        QTimer::singleShot(0, [&shown, button] {
            auto* dialog = qobject_cast<CPosOverriteDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            ++shown;
            dialog->findChild<QPushButton*>(button)->click();
        });
    };
    COverwriteQuestion question(nullptr, "Ziel (Bau)");
    // "answer6" is the plain yes and holds for P1 alone, so P2 brings up the dialog again.
    // "answer1" below is the yes to all.
    clickWhenShown("answer6");
    EXPECT_EQ(question.Ask("P1"), platform::IdYes);
    clickWhenShown("answer1");
    EXPECT_EQ(question.Ask("P2"), platform::IdOk);
    // No click is queued here: the answer must come from the question's memory. That no dialog
    // appeared is confirmed by the count staying at 2.
    EXPECT_EQ(question.Ask("P3"), platform::IdOk);
    EXPECT_EQ(shown, 2);
    // A new transfer asks again.
    COverwriteQuestion next(nullptr, "Ziel (Bau)");
    clickWhenShown("answer7");
    EXPECT_EQ(next.Ask("P3"), platform::IdNo);
    EXPECT_EQ(shown, 3);
    // The instance is shared by the process, so it is taken out again for the tests that follow.
    CPlacerUi::setInstance(nullptr);
}

TEST(TransferDialogs, DuplicateTakesOnlyANewAcceptableName)
{
    struct Case {
        sections::PositionNameCheck check;
        const char* text;
        bool ok;
    };
    // Without a check a name has to be non-empty and different from the old one. Case matters: "a"
    // is accepted as a copy of "A".
    const QList<Case> cases = {
        {nullptr, "A", false},   // as opened: the old name
        {nullptr, "a", true},    {nullptr, "", false}, {nullptr, "A1", true},
        {onlyLetters, "A1", false}, {onlyLetters, "B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPosDuplDlg dialog("A", c.check);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        EXPECT_EQ(dialog.field(CPosDuplDlg::IdOldName)->text(), "A");
        dialog.field(CPosDuplDlg::IdNewName)->setText(c.text);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
        // Calls accept directly, past the disabled button, so the rule has to hold there too and
        // the dialog must not end as accepted with a refused name.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.ok);
        if (c.ok) {
            EXPECT_EQ(dialog.m_strNewName, c.text);
        }
    }
}

TEST(TransferDialogs, SortDialogHandsBackTheKeyAndTheDirection)
{
    CSortType plain(false);
    // The constructor's argument decides whether key 2 can be chosen; key 0 is checked on opening.
    EXPECT_FALSE(plain.keyButton(2)->isEnabled());
    EXPECT_TRUE(plain.keyButton(0)->isChecked());
    plain.accept();
    EXPECT_EQ(plain.m_nKey, 0);
    EXPECT_FALSE(plain.m_bDescending);

    CSortType calculation(true);
    EXPECT_TRUE(calculation.keyButton(2)->isEnabled());
    calculation.keyButton(3)->setChecked(true);
    // Checking the direction must not undo the key chosen before it, so the two have to be
    // independent groups of buttons.
    calculation.descendingButton()->setChecked(true);
    calculation.accept();
    EXPECT_EQ(calculation.m_nKey, 3);
    EXPECT_TRUE(calculation.m_bDescending);
}

} // namespace
