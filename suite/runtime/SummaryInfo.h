#pragma once
// The title and author that a document file keeps about itself: the summary information of an
// OLE2 compound file (.doc, .xls, .dot), the core properties of an OOXML package (.docx, .dotx)
// and the meta data of an ODF package (.odt, .ott).
//
// The file is opened without blocking and read only when it is a regular file, so a FIFO put in
// a document's place never holds up the caller. A file of up to 1 MiB is read with one read. At most 1 MiB of an XML part is read; each text
// is cut to 255 characters and its control characters become blanks. A damaged file gives
// empty texts (and one diagnostic), never a crash. Safe to call from several threads.
#include <QByteArray>
#include <QString>

namespace suite {

struct DocumentSummary {
    enum Format { None, Ole2, Ooxml, Odf };
    Format format = None;
    QString title;
    QString author;
};

constexpr int kSummaryTextChars = 255;
constexpr qint64 kSummaryXmlBytes = 1024 * 1024;

// The size and modification time of the file that was read.
struct FileStamp {
    qint64 size = -1;
    qint64 mtimeMs = 0;
};

DocumentSummary ReadDocumentSummary(const QString& path, FileStamp* stamp = nullptr);
// The same from the bytes of a file (name: only for the diagnostics).
DocumentSummary ReadDocumentSummaryFromData(const QByteArray& data, const QString& name = QString());

// "ole2", "ooxml", "odf" or "none".
QString summaryFormatName(DocumentSummary::Format format);

} // namespace suite
