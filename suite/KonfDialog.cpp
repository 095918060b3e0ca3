/*
 * Hands configuration dialog calls to one installed function; with none installed it writes a
 * notice to stderr and returns 0.
 */
#include "suite/KonfDialog.h"

#include <QTextStream>
#include <cstdio>

namespace {
suite::KonfDialogBackend& backend()
{
    // Built at first use, so installing a backend does not depend on static initialisation order.
    static suite::KonfDialogBackend value;
    return value;
}
} // namespace

int qv_konf_Dialog(QObject* parent, int flags, int mode)
{
    if (backend()) return backend()(parent, flags, mode);
    QTextStream(stderr) << "dossier: the suite's configuration needs attention (configuration mode " << mode << ")\n";
    return 0;
}

namespace suite {
void setKonfDialogBackend(KonfDialogBackend value) { backend() = std::move(value); }
} // namespace suite
