#pragma once
// The name filters of a file dialog from a string table text "name|pattern|name|pattern||".
// "*.*" becomes "*": on Linux a program has no extension, and "*.*" would hide it.
#include <QString>
#include <QStringList>

namespace platform::ui {
QStringList FileDialogFilters(const QString& text);
}
