#pragma once
// Message boxes of the program: modal, topmost, over the active window, titled "DOSSIER".
#include "platform/MessageService.h"

class QMessageBox;
class QWidget;

namespace platform {

class QtMessagePresenter : public MessagePresenter {
public:
    int present(const MessageRequest& request) override;
    // Builds the box of a request without showing it (its buttons answer with their MsgAnswer).
    static QMessageBox* createBox(const MessageRequest& request, QWidget* parent);
};

// Installs the message box presenter on the calling (user-interface) thread.
void installQtMessagePresenter();

} // namespace platform
