#pragma once
// Help in the widgets: F1 anywhere in the program opens the guide's page of the focused dialog or
// of the active section window (platform/HelpService.h); the "?" command asks the same page.
#include <QString>

class QAbstractButton;
class QWidget;

namespace platform::ui {

// Installs the application's F1 handler and the source of the context page. Once, after the
// QApplication exists.
void installHelp();
void removeHelp();
// The page of what the user works in: the nearest page up from the focused widget (or the
// active window), where a window of sections stands for its active section window.
QString contextHelpPage();
// A dialog's "Справка" button: opens the dialog's page.
void connectHelpButton(QAbstractButton* button, QWidget* dialog);

} // namespace platform::ui
