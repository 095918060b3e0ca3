#pragma once
// The suite's configuration dialog (modes: 0 settings, 1 help folder missing, 3 settings file
// missing). The widget layer installs the dialog; without one (dossier-cli, tests) the call only
// notes that the configuration needs attention.
#include <QString>
#include <functional>

class QObject;

int qv_konf_Dialog(QObject* parent, int flags, int mode);

namespace suite {
using KonfDialogBackend = std::function<int(QObject* parent, int flags, int mode)>;
void setKonfDialogBackend(KonfDialogBackend backend);   // empty restores the headless form
} // namespace suite
