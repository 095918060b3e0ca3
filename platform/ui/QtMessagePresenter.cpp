/*
 * Turns a message request into a QMessageBox and the clicked button back into an answer code.
 * createBox tags each button with its answer in a dynamic property; present runs the box and reads
 * the property from the button clicked. The answer thus depends neither on the translated label
 * nor on the button's role or position.
 */
#include "platform/ui/QtMessagePresenter.h"

#include <QCoreApplication>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace platform {
namespace {

constexpr char kAnswerProperty[] = "dossierAnswer";

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Stop: return QMessageBox::Critical;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: return QMessageBox::NoIcon;
    }
    // Reached only by a value outside the enumerators, which then shows the stop icon.
    return QMessageBox::Critical;
}

struct ButtonSpec {
    MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The order within each list matters: createBox falls back to the first button as the default and
// makes the last one the Escape button. The texts are only marked for translation here; createBox
// looks them up under the same context name.
QList<ButtonSpec> buttonSpecs(MsgButtons buttons)
{
    const ButtonSpec ok{IdOk, "OK", QMessageBox::AcceptRole};
    const ButtonSpec cancel{IdCancel, QT_TRANSLATE_NOOP("QtMessagePresenter", "Отмена"), QMessageBox::RejectRole};
    const ButtonSpec yes{IdYes, QT_TRANSLATE_NOOP("QtMessagePresenter", "Да"), QMessageBox::YesRole};
    const ButtonSpec no{IdNo, QT_TRANSLATE_NOOP("QtMessagePresenter", "Нет"), QMessageBox::NoRole};
    const ButtonSpec retry{IdRetry, QT_TRANSLATE_NOOP("QtMessagePresenter", "Повтор"), QMessageBox::AcceptRole};
    switch (buttons) {
    case MsgButtons::Ok: return {ok};
    case MsgButtons::OkCancel: return {ok, cancel};
    case MsgButtons::YesNo: return {yes, no};
    case MsgButtons::YesNoCancel: return {yes, no, cancel};
    case MsgButtons::RetryCancel: return {retry, cancel};
    }
    return {ok};
}

} // namespace

QMessageBox* QtMessagePresenter::createBox(const MessageRequest& request, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(request.caption.isEmpty() ? QStringLiteral("DOSSIER") : request.caption);
    box->setIcon(boxIcon(request.icon));
    box->setText(request.text);
    box->setTextFormat(Qt::PlainText);   // texts carry file names, never markup
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setObjectName(QStringLiteral("message_%1").arg(request.id));
    box->setProperty("helpId", request.id);
    QPushButton* first = nullptr;
    QPushButton* last = nullptr;
    QPushButton* chosenDefault = nullptr;
    for (const ButtonSpec& button : buttonSpecs(request.buttons)) {
        last = box->addButton(QCoreApplication::translate("QtMessagePresenter", button.text), button.role);
        last->setProperty(kAnswerProperty, int(button.answer));
        if (!first) first = last;
        // With YesNoCancel and IdNo as the default, first is Yes, chosenDefault is No and last is
        // Cancel. A default that is not among the buttons leaves chosenDefault null, so the first
        // button is used.
        if (button.answer == request.defaultButton) chosenDefault = last;
    }
    // The first button is the default unless the request names another; Escape and closing the
    // box give the last one, which is the safe answer (Cancel, No, or OK alone).
    box->setDefaultButton(chosenDefault ? chosenDefault : first);
    box->setEscapeButton(last);
    return box;
}

int QtMessagePresenter::present(const MessageRequest& request)
{
    QMessageBox* box = createBox(request, QApplication::activeWindow());
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // Copied out before the box is deleted, since the button is a child of the box and goes with
    // it. Without a clicked button the invalid QVariant leads to defaultAnswer.
    const QVariant answer = clicked ? clicked->property(kAnswerProperty) : QVariant();
    delete box;
    return answer.isValid() ? answer.toInt() : defaultAnswer(request.buttons);
}

void installQtMessagePresenter()
{
    setMessagePresenter(std::make_unique<QtMessagePresenter>());
}

} // namespace platform
