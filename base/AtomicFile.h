#pragma once
// The one way the program rewrites a file: write a temporary file in the same folder, flush it,
// rename it over the old one, then sync the folder. After a crash a reader finds the old content
// or the new one, never a mixture or an empty file.
#include <QByteArray>
#include <QString>

namespace suite {

// True when the file now holds exactly `content`. On failure the old file is untouched and
// `error` (when given) says why.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace suite
