// The small dialogs of copying and sorting positions: the answers of the overwrite question, the
// OK rule of the duplicate dialog and what the sort dialog hands back.
#include "platform/MessageService.h"
#include "sections/ui/PosDuplDlg.h"
#include "sections/ui/PosOverriteDlg.h"
#include "sections/ui/SortType.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool onlyLetters(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!c.isLetter()) return false;
    return true;
}

TEST(TransferDialogs, EachOverwriteButtonGivesItsAnswer)
{
    const QList<std::pair<int, bool>> answers = {
        {platform::IdYes, false}, {platform::IdOk, true}, {platform::IdNo, false}, {platform::IdCancel, false}};
    for (auto [answer, all] : answers) {
        CPosOverriteDlg dialog("Brücke (Bau)", "P1");
        EXPECT_EQ(dialog.field(CPosOverriteDlg::IdTargetTitle)->text(), "Brücke (Bau)");
        EXPECT_TRUE(dialog.field(CPosOverriteDlg::IdPositionName)->isReadOnly());
        auto* button = dialog.findChild<QPushButton*>(QString("answer%1").arg(answer));
        ASSERT_TRUE(button);
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), answer);
        EXPECT_EQ(dialog.m_bAll, all);
    }
    CPosOverriteDlg escaped("T", "P1");
    QTimer::singleShot(0, &escaped, &QDialog::reject);
    EXPECT_EQ(escaped.exec(), platform::IdCancel);
}

TEST(TransferDialogs, DuplicateTakesOnlyANewAcceptableName)
{
    struct Case {
        sections::PositionNameCheck check;
        const char* text;
        bool ok;
    };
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
    EXPECT_FALSE(plain.keyButton(2)->isEnabled());
    EXPECT_TRUE(plain.keyButton(0)->isChecked());
    plain.accept();
    EXPECT_EQ(plain.m_nKey, 0);
    EXPECT_FALSE(plain.m_bDescending);

    CSortType calculation(true);
    EXPECT_TRUE(calculation.keyButton(2)->isEnabled());
    calculation.keyButton(3)->setChecked(true);
    calculation.descendingButton()->setChecked(true);
    calculation.accept();
    EXPECT_EQ(calculation.m_nKey, 3);
    EXPECT_TRUE(calculation.m_bDescending);
}

} // namespace
