// The message box presenter on the offscreen platform: buttons, answers, title, icon, topmost.
#include "platform/ui/QtMessagePresenter.h"
#include "platform/WaitCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace platform;

namespace {

// Copies of what the box showed, taken while it is open, because the tests compare them only after
// the blocking call has returned.
struct Seen {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool topmost = false;
    bool modal = false;
    QVariant helpId;
};

// Waits for the modal box, notes what it shows and clicks the button with the given text (or
// presses Escape when the text is empty).
void answerNextBox(Seen& seen, const QString& click)
{
    // The timer fires only when an event loop runs, which here is the loop of the modal box. So
    // this has to be called before the call that shows the box, and seen must live until that call
    // returns.
    QTimer::singleShot(0, [&seen, click] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // Queues a fresh attempt for the next round of the loop, until a message box is the
            // active modal widget.
            answerNextBox(seen, click);   // not shown yet
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        // Appends, so each box needs a new Seen; a reused one would still hold the buttons of the
        // box before.
        for (QAbstractButton* b : box->buttons()) seen.buttons.append(b->text());
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.icon = box->icon();
        seen.topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.modal = box->isModal();
        seen.helpId = box->property("helpId");
        if (click.isEmpty()) {
            // Closes the box without a click on any button, so the answer has to follow from the
            // button set: IdOk for a lone OK, IdNo for Yes/No, IdCancel where there is a cancel
            // button.
            box->reject();
            return;
        }
        // The label must match exactly; with no match nothing is clicked and the box stays open.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == click) b->click();
    });
}

class MessageBox : public ::testing::Test {
protected:
    // The presenter is global state: it is set for each test and taken out again in TearDown, so
    // it does not reach tests outside this fixture.
    void SetUp() override { installQtMessagePresenter(); }
    void TearDown() override { setMessagePresenter(nullptr); }
};

} // namespace

TEST_F(MessageBox, ButtonsAndAnswers)
{
    struct Case {
        MsgButtons buttons;
        QStringList texts;
        const char* click;   // empty: Escape
        int answer;
    } cases[] = {
        {MsgButtons::Ok, {"OK"}, "OK", IdOk},
        {MsgButtons::Ok, {"OK"}, "", IdOk},
        {MsgButtons::OkCancel, {"OK", "Отмена"}, "OK", IdOk},
        {MsgButtons::OkCancel, {"OK", "Отмена"}, "", IdCancel},
        {MsgButtons::YesNo, {"Да", "Нет"}, "Да", IdYes},
        {MsgButtons::YesNo, {"Да", "Нет"}, "Нет", IdNo},
        {MsgButtons::YesNo, {"Да", "Нет"}, "", IdNo},
        {MsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "Нет", IdNo},
        {MsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "Отмена", IdCancel},
        {MsgButtons::RetryCancel, {"Повтор", "Отмена"}, "Повтор", IdRetry},
        {MsgButtons::RetryCancel, {"Повтор", "Отмена"}, "", IdCancel},
    };
    for (const Case& c : cases) {
        Seen seen;
        // Armed first, since ShowMessageText returns only after the box has been answered.
        answerNextBox(seen, QString::fromUtf8(c.click));
        const int answer = ShowMessageText(61246, "текст", c.buttons, MsgIcon::Question);
        EXPECT_EQ(answer, c.answer) << c.texts.join('/').toStdString() << " " << c.click;
        // The order of the buttons depends on the platform's layout, so both lists are sorted and
        // only the set of labels is compared.
        QStringList sortedSeen = seen.buttons, sortedWanted = c.texts;
        sortedSeen.sort();
        sortedWanted.sort();
        EXPECT_EQ(sortedSeen, sortedWanted);
        // Without a requested default the first button of the set has it, for example "Да" for
        // YesNo.
        EXPECT_EQ(seen.defaultButton, c.texts.front());
    }
}

TEST_F(MessageBox, TitleIconTextAndTopmost)
{
    const std::pair<MsgIcon, QMessageBox::Icon> icons[] = {
        {MsgIcon::Stop, QMessageBox::Critical},
        {MsgIcon::Exclamation, QMessageBox::Warning},
        {MsgIcon::Question, QMessageBox::Question},
        {MsgIcon::Information, QMessageBox::Information},
    };
    for (const auto& [icon, boxIcon] : icons) {
        Seen seen;
        answerNextBox(seen, "OK");
        // The file name contains "<b>", and the text of the box must still equal messageText()
        // exactly, so the presenter may not escape or change it.
        ShowMessage(61246, {"/tmp/a <b>.dsp"}, MsgButtons::Ok, icon);
        EXPECT_EQ(seen.icon, boxIcon);
        EXPECT_EQ(seen.title, "DOSSIER");
        EXPECT_EQ(seen.text, messageText(61246, {"/tmp/a <b>.dsp"}));
        EXPECT_TRUE(seen.topmost);
        EXPECT_TRUE(seen.modal);
        // The message id travels with the box as a property.
        EXPECT_EQ(seen.helpId, QVariant(61246));
    }
}

TEST_F(MessageBox, CaptionDefaultButtonAndNoIcon)
{
    Seen seen;
    answerNextBox(seen, "");
    // Each field departs from what the shorter calls give: a caption in place of "DOSSIER", no
    // icon, and the second button as default. The default is named by its answer id, not by its
    // position.
    MessageRequest request;
    request.id = 61288;
    request.text = messageText(61288, {"1.00KB", "/tmp/a.dsp"});
    request.buttons = MsgButtons::OkCancel;
    request.defaultButton = IdCancel;
    request.caption = "Протокол";
    request.icon = MsgIcon::None;
    EXPECT_EQ(ShowRequest(request), IdCancel);
    EXPECT_EQ(seen.title, "Протокол");
    EXPECT_EQ(seen.defaultButton, "Отмена");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST_F(MessageBox, ParentIsTheActiveWindow)
{
    QWidget window;
    window.show();
    // Makes the window active directly instead of waiting for a window system to do so.
    QApplication::setActiveWindow(&window);
    QWidget* parent = nullptr;
    // The parent is read while the box is open. A failing ASSERT_NE leaves only this lambda, not
    // the test; parent then stays null and the last check fails too.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        qobject_cast<QMessageBox*>(box)->reject();
    });
    ShowMessageText(1, "x");
    EXPECT_EQ(parent, &window);
}

// Two guards put two entries on the override stack. inner.restore() takes one off and its repeat
// must do nothing, or the entry of outer would go as well. The destructors of both restored guards
// must not take off another entry either.
TEST(WaitCursorGuard, NestedAndEarlyRestore)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
            inner.restore();
            inner.restore();   // once only
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        outer.restore();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
