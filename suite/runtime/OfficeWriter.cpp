/*
 * Builds small OOXML and ODF text packages in memory with libgsf and writes finished bytes to new
 * files. The string builders produce the XML of the single parts, addPart and addNested put them
 * into the zip, and makeOfficeDocument picks the set of parts for the requested kind. The names
 * and types in the content types, relationships and manifest must agree with the parts added
 * there. A package in which any part failed is dropped, and the caller gets an empty array
 * instead. Storing the bytes is a separate step, writeNewFile.
 */
#include "suite/runtime/OfficeWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gsf/gsf.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace suite {
namespace {

// Makes text fit for XML content: "a<b & c" becomes "a&lt;b &amp; c". Every caller's title, author
// and paragraph has to pass through here, or a single "<" would make the part unreadable.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// A template differs from a document only in the type of the main part. The two Default entries go
// by extension; the Override entries name a part by its absolute path and win over them.
QByteArray docxContentTypes(bool templateFile)
{
    const QByteArray main = templateFile
        ? "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"
        : "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"" + main + "\"/>"
           "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "</Types>";
}

// The entry point of the package: a reader finds the main part and the properties through these
// targets, which are relative to the package root. Renaming a part means changing it here, in the
// content types and in makeOfficeDocument.
const char kDocxRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
    "</Relationships>";

// xml:space="preserve" keeps blanks at the start and end of a paragraph, which a word processor
// may otherwise drop. An empty list still gives one empty paragraph.
QByteArray docxDocument(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& p : paragraphs) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escaped(p) + "</w:t></w:r></w:p>";
    if (paragraphs.isEmpty()) body = "<w:p/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + body + "</w:body></w:document>";
}

// now goes in unescaped and has to be a W3CDTF time, as the xsi:type says; the ISO form in UTC
// that makeOfficeDocument passes fits.
QByteArray docxCore(const QString& title, const QString& author, const QByteArray& now)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:title>" + escaped(title) + "</dc:title><dc:creator>" + escaped(author) + "</dc:creator>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + now + "</dcterms:created>"
           "</cp:coreProperties>";
}

// Used for both the mimetype part and the manifest's root entry, so that the two agree.
QByteArray odfMime(bool templateFile)
{
    return templateFile ? "application/vnd.oasis.opendocument.text-template" : "application/vnd.oasis.opendocument.text";
}

// The "/" entry stands for the package as a whole and carries its type. A part added to the
// package later needs an entry of its own here.
QByteArray odfManifest(bool templateFile)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"" + odfMime(templateFile) + "\"/>"
           "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
           "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
           "</manifest:manifest>";
}

QByteArray odfContent(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& p : paragraphs) body += "<text:p>" + escaped(p) + "</text:p>";
    if (paragraphs.isEmpty()) body = "<text:p/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
           "<office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
}

// The author appears twice because ODF keeps the first author and the last editor apart; in a new
// document they are the same.
QByteArray odfMeta(const QString& title, const QString& author, const QByteArray& now)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "office:version=\"1.2\"><office:meta>"
           "<dc:title>" + escaped(title) + "</dc:title>"
           "<meta:initial-creator>" + escaped(author) + "</meta:initial-creator>"
           "<dc:creator>" + escaped(author) + "</dc:creator>"
           "<meta:creation-date>" + now + "</meta:creation-date>"
           "</office:meta></office:document-meta>";
}

// The child is closed and released even when the write failed, since libgsf wants one zip member
// finished before the next is begun. The part counts as added only if both the write and the close
// succeeded.
bool addPart(GsfOutfile* zip, const char* name, const QByteArray& bytes, bool stored = false)
{
    GsfOutput* child = stored ? gsf_outfile_new_child_full(zip, name, FALSE, "compression-level", GSF_ZIP_STORED, nullptr)
                              : gsf_outfile_new_child(zip, name, FALSE);
    if (!child) return false;
    const bool ok = gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
    const bool closed = gsf_output_close(child);
    g_object_unref(child);
    return ok && closed;
}

// A part in a sub-folder of the package.
bool addNested(GsfOutfile* zip, const char* folder, const char* name, const QByteArray& bytes)
{
    GsfOutput* dir = gsf_outfile_new_child(zip, folder, TRUE);
    if (!dir) return false;
    // The folder is itself a GsfOutfile, so addPart works on it unchanged; "word" and
    // "document.xml" give the member word/document.xml. It is closed after its child.
    const bool ok = addPart(GSF_OUTFILE(dir), name, bytes);
    const bool closed = gsf_output_close(dir);
    g_object_unref(dir);
    return ok && closed;
}

} // namespace

bool officeKindForName(const QString& fileName, OfficeKind& kind)
{
    // Only the text after the last dot counts, in any case: "Letter.v2.DOCX" is a Docx. For other
    // names kind is left as it was.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "docx") kind = OfficeKind::Docx;
    else if (suffix == "dotx") kind = OfficeKind::Dotx;
    else if (suffix == "odt") kind = OfficeKind::Odt;
    else if (suffix == "ott") kind = OfficeKind::Ott;
    else return false;
    return true;
}

QByteArray makeOfficeDocument(OfficeKind kind, const QString& title, const QString& author,
                              const QStringList& paragraphs)
{
    gsf_init();
    GsfOutput* sink = gsf_output_memory_new();
    GError* error = nullptr;
    GsfOutfile* zip = gsf_outfile_zip_new(sink, &error);
    // The message is not passed on; a zip that could not be made shows up to the caller only as an
    // empty result.
    if (error) g_error_free(error);
    QByteArray bytes;
    if (zip) {
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
        bool ok = true;
        if (kind == OfficeKind::Docx || kind == OfficeKind::Dotx) {
            // The chain stops at the first part that fails, but the zip is still closed and
            // released below.
            ok = addPart(zip, "[Content_Types].xml", docxContentTypes(kind == OfficeKind::Dotx))
                && addNested(zip, "_rels", ".rels", kDocxRels) && addNested(zip, "word", "document.xml", docxDocument(paragraphs))
                && addNested(zip, "docProps", "core.xml", docxCore(title, author, now));
        } else {
            const bool templateFile = kind == OfficeKind::Ott;
            // The mime type comes first and uncompressed, so that a reader can tell the kind at offset 38.
            ok = addPart(zip, "mimetype", odfMime(templateFile), true)
                && addNested(zip, "META-INF", "manifest.xml", odfManifest(templateFile))
                && addPart(zip, "content.xml", odfContent(paragraphs)) && addPart(zip, "meta.xml", odfMeta(title, author, now));
        }
        // Closing writes the zip's central directory, so the sink holds a complete archive only
        // after this.
        const bool closed = gsf_output_close(GSF_OUTPUT(zip));
        g_object_unref(zip);
        if (ok && closed) {
            const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
            // This constructor copies the bytes, which is needed because the sink that owns them
            // is released below.
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(sink)));
        }
    }
    // The sink may already be closed along with the zip; the test avoids closing it twice and
    // covers the case where no zip was made.
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return bytes;
}

bool writeNewFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile file(path);
    // NewOnly makes the open fail when the path already exists. Returning here also keeps the
    // removal further down away from a file that this call did not create.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
        return false;
    }
    // The order matters: flush hands Qt's buffer to the system, and only then can fsync force it
    // to the disk. Empty bytes succeed and leave an empty file, so a caller has to check the
    // result of makeOfficeDocument first.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!written) {
        // A failed fsync is unknown to QFile, so its reason comes from errno. Both are read before
        // close and remove, which could overwrite them.
        error = file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLocal8Bit(std::strerror(errno));
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

} // namespace suite
