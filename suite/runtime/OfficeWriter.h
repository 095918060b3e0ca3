#pragma once
// Word-processor files written directly, without a word processor: a small OOXML (.docx, .dotx)
// or ODF (.odt, .ott) package with a title, an author and plain paragraphs. What the suite makes
// where no office program is installed (new documents, the default templates, the sample).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace suite {

enum class OfficeKind { Docx, Dotx, Odt, Ott };

// The kind that a file name's extension asks for; false when it is none of the four.
bool officeKindForName(const QString& fileName, OfficeKind& kind);

// The package's bytes.
QByteArray makeOfficeDocument(OfficeKind kind, const QString& title, const QString& author,
                              const QStringList& paragraphs);

// Writes bytes as a new file: never replaces one, flushed to the disk; a file that could not be
// written completely is removed again. False with the reason.
bool writeNewFile(const QString& path, const QByteArray& bytes, QString& error);

} // namespace suite
