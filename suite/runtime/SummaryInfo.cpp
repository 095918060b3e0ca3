/*
 * Pulls title and author out of office documents with libgsf, from a path or from bytes in memory.
 * Both entry points wrap their source in a GsfInput and hand it to readInput, which looks at the
 * first eight bytes and picks the OLE2 or the zip reader. The reader fills in the format and the
 * raw texts; readInput then cleans them. Complaints that GLib logs meanwhile find their reading
 * through a thread-local pointer, so parallel readings keep theirs apart. initialiseOnce has to
 * come before the first libgsf call, which is why both entry points begin with it.
 */
#include "suite/runtime/SummaryInfo.h"

#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"

#include <QFile>
#include <QXmlStreamReader>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gsf/gsf.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <unistd.h>

namespace suite {
namespace {
constexpr char kUnit[] = "SummInfo";
// The limit is inclusive: a file of exactly 1048576 bytes is read whole, one byte more goes
// through stdio.
constexpr qint64 kWholeReadBytes = 1024 * 1024;

const char kPackageCoreType[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char kOfficeCoreType[] =
    "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
const char kDcNs[] = "http://purl.org/dc/elements/1.1/";
const char kOdfMetaNs[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// What GLib and libgsf complain about while this thread reads one file: reported once per file.
thread_local QString* t_complaint = nullptr;

void logHandler(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer)
{
    if (t_complaint) {
        // The first complaint of a reading is kept and later ones are dropped.
        if (t_complaint->isEmpty())
            *t_complaint = QString::fromUtf8(domain ? domain : "GLib") + ": " + QString::fromUtf8(message);
        return;
    }
    // Outside a reading: what GLib would have done (stderr).
    std::fprintf(stderr, "%s: %s\n", domain ? domain : "GLib", message);
}

void initialiseOnce()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait here until it is done, so none reaches libgsf
    // before the handlers are set.
    std::call_once(once, [] {
        gsf_init();
        // G_LOG_LEVEL_ERROR is left out because GLib aborts after such a message whatever the
        // handler does.
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
        // libgsf's own checks log without a domain.
        for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "GLib", "GLib-GObject", "GLib-GIO"})
            g_log_set_handler(domain, levels, logHandler, nullptr);
    });
}

// Takes over the one reference that a gsf_..._new or child call returns and drops it at the end of
// the scope; it adds none of its own, and null is allowed. Copying is deleted because two owners
// would unref the same object twice.
template <class T>
struct Unref {
    T* p = nullptr;
    explicit Unref(T* object) : p(object) {}
    ~Unref()
    {
        if (p) g_object_unref(p);
    }
    Unref(const Unref&) = delete;
    Unref& operator=(const Unref&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

struct ErrorFree {
    // Must be null when its address is passed to a GLib-style call, so use one ErrorFree for each
    // call.
    GError* e = nullptr;
    ~ErrorFree()
    {
        if (e) g_error_free(e);
    }
};

// Control characters are replaced one for one, so only the trimming and the cut change the length.
QString cleanText(const QString& text)
{
    QString out = text.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) c = ' ';
    }
    if (out.size() > kSummaryTextChars) {
        qsizetype cut = kSummaryTextChars;
        // A surrogate pair at positions 254 and 255 would be split by a cut at 255; the cut then
        // moves to 254, and the whole pair goes.
        if (out[cut - 1].isHighSurrogate()) --cut;
        out.truncate(cut);
    }
    return out;
}

// A property that is missing or holds something other than a string gives an empty text. The
// property stays owned by meta; only a copy of its text leaves.
QString stringProperty(GsfDocMetaData* meta, const char* name)
{
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
    if (!prop) return QString();
    const GValue* value = gsf_doc_prop_get_val(prop);
    if (!value || !G_VALUE_HOLDS_STRING(value)) return QString();
    const char* text = g_value_get_string(value);
    return text ? QString::fromUtf8(text) : QString();
}

// At most kSummaryXmlBytes of a part.
QByteArray readPart(GsfInput* part)
{
    QByteArray bytes;
    if (!part) return bytes;
    gsf_off_t left = qMin<gsf_off_t>(gsf_input_size(part), kSummaryXmlBytes);
    while (left > 0) {
        // gsf_input_read returns null instead of a short count, so the last chunk is sized to what
        // is left. A part of 100000 bytes is read as 65536 and then 34464.
        const size_t chunk = size_t(qMin<gsf_off_t>(left, 64 * 1024));
        // With no buffer given, the data lies in memory of the input that the next read may reuse,
        // so it is appended before the loop goes on.
        const guint8* data = gsf_input_read(part, chunk, nullptr);
        if (!data) break;
        bytes.append(reinterpret_cast<const char*>(data), qsizetype(chunk));
        left -= gsf_off_t(chunk);
    }
    return bytes;
}

// A part of a zip by its path inside the package ("docProps/core.xml", "/docProps/core.xml").
GsfInput* zipChild(GsfInfile* zip, const QString& path)
{
    QList<QByteArray> names;
    // Skipping empty parts makes a leading slash harmless: "/docProps/core.xml" gives "docProps"
    // and "core.xml".
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        if (part == "." || part == "..") return nullptr;
        names.append(part.toUtf8());
    }
    // Sixteen names at most, so that the 17th slot of the array stays null and ends the list for
    // libgsf.
    if (names.isEmpty() || names.size() > 16) return nullptr;
    const char* array[17] = {};
    // The pointers lead into the byte arrays held by names, so they are taken only after the last
    // append, and names must live until the lookup returns.
    for (qsizetype i = 0; i < names.size(); ++i) array[i] = names[i].constData();
    return gsf_infile_child_by_aname(zip, array);
}

// The core-properties part that the package's relationships name, under either type.
QString coreTarget(const QByteArray& rels)
{
    QXmlStreamReader xml(rels);
    QString office;
    // atEnd is also true after an XML error, so damaged relationships still give an office target
    // found before the fault.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
        if (!xml.namespaceUri().isEmpty() && xml.namespaceUri() != QLatin1String(kRelsNs)) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView type = attributes.value("Type");
        const QString target = attributes.value("Target").toString();
        // The package type ends the search at once; the first target of the office type is only
        // remembered, since a package type may still follow.
        if (type == QLatin1String(kPackageCoreType)) return target;
        if (type == QLatin1String(kOfficeCoreType) && office.isEmpty()) office = target;
    }
    return office;
}

// Title and author of core.xml (OOXML) or meta.xml (ODF).
void readXmlSummary(const QByteArray& bytes, bool odf, DocumentSummary& summary)
{
    QXmlStreamReader xml(bytes);
    QString title, creator, initialCreator;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        QString* into = nullptr;
        if (ns == QLatin1String(kDcNs) && name == u"title") into = &title;
        else if (ns == QLatin1String(kDcNs) && name == u"creator") into = &creator;
        else if (odf && ns == QLatin1String(kOdfMetaNs) && name == u"initial-creator") into = &initialCreator;
        if (!into) continue;
        // Text of nested elements is joined in. The default behaviour would raise an error on a
        // child element and so end the loop.
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        // The first text that is not empty wins: after "A", a second title "B" is read past but
        // not taken.
        if (into->isEmpty()) *into = text;
    }
    summary.title = title;
    // In ODF dc:creator names the last editor, so the initial creator goes first; when it is
    // missing or blank, dc:creator is used after all.
    summary.author = odf && !initialCreator.trimmed().isEmpty() ? initialCreator : creator;
}

void readOle2(GsfInput* input, DocumentSummary& summary)
{
    ErrorFree error;
    Unref<GsfInfile> ole(gsf_infile_msole_new(input, &error.e));
    if (!ole) return;
    // Set before the stream is looked up, so a compound file without summary information still
    // reports its format, with empty texts.
    summary.format = DocumentSummary::Ole2;
    Unref<GsfInput> stream(gsf_infile_child_by_name(ole.p, "\005SummaryInformation"));
    if (!stream) return;
    Unref<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    if (GError* failed = gsf_doc_meta_data_read_from_msole(meta.p, stream.p)) {
        g_error_free(failed);
        // What was read before the fault still counts.
    }
    summary.title = stringProperty(meta.p, GSF_META_NAME_TITLE);
    summary.author = stringProperty(meta.p, GSF_META_NAME_CREATOR);
}

void readZip(GsfInput* input, DocumentSummary& summary)
{
    ErrorFree error;
    Unref<GsfInfile> zip(gsf_infile_zip_new(input, &error.e));
    if (!zip) return;
    // OOXML: the part that the relationships name, else the usual place.
    QString target;
    {
        // The inner scope releases the relationships part before the next part is opened.
        Unref<GsfInput> rels(zipChild(zip.p, QStringLiteral("_rels/.rels")));
        if (rels) target = coreTarget(readPart(rels.p));
    }
    Unref<GsfInput> core(target.isEmpty() ? nullptr : zipChild(zip.p, target));
    // Also reached when the named target is not in the package. Assigning p directly loses no
    // reference, because core is null here.
    if (!core) core.p = zipChild(zip.p, QStringLiteral("docProps/core.xml"));
    if (core) {
        summary.format = DocumentSummary::Ooxml;
        readXmlSummary(readPart(core.p), false, summary);
        return;
    }
    // Looked at only when there is no core part; a zip with neither part keeps the format None.
    Unref<GsfInput> meta(zipChild(zip.p, QStringLiteral("meta.xml")));
    if (meta) {
        summary.format = DocumentSummary::Odf;
        readXmlSummary(readPart(meta.p), true, summary);
    }
}

DocumentSummary readInput(GsfInput* input, const QString& name)
{
    DocumentSummary summary;
    guint8 magic[8] = {};
    if (gsf_input_size(input) < 8 || !gsf_input_read(input, 8, magic)) return summary;
    // The check above moved the read position by eight bytes; the container readers get the input
    // from its start.
    gsf_input_seek(input, 0, G_SEEK_SET);
    static const guint8 ole2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    QString complaint;
    // Points to a local string, so it must be reset before this function returns; an early return
    // between here and the reset would leave it dangling for the next GLib message of this thread.
    t_complaint = &complaint;
    if (std::equal(magic, magic + 8, ole2))
        readOle2(input, summary);
    else if (magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
        readZip(input, summary);
    t_complaint = nullptr;
    if (!complaint.isEmpty()) qv_message("Document summary damaged:", name, complaint, kUnit, __LINE__);
    summary.title = cleanText(summary.title);
    summary.author = cleanText(summary.author);
    return summary;
}

} // namespace

DocumentSummary ReadDocumentSummary(const QString& path, FileStamp* stamp)
{
    initialiseOnce();
    // Non-blocking, so that a FIFO put in the document's place is never waited for; only a
    // regular file is read.
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // Taken from the open descriptor, so size and time belong to the file being read even if the
    // path is replaced meanwhile. It is filled even when the format turns out to be unknown, and
    // left as it was when the file cannot be opened or is not regular.
    if (stamp) {
        stamp->size = st.st_size;
        // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
        stamp->mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    // A small document is read at once (one read instead of the seeks of a stream).
    if (st.st_size <= kWholeReadBytes) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            // End of file or a read error: a file that shrank since fstat is used as far as it was
            // read, and the truncate below removes the unfilled rest.
            if (n <= 0) break;
            got += n;
        }
        ::close(fd);
        bytes.truncate(got);
        // FALSE means that libgsf neither copies nor frees the bytes. They must outlive input,
        // which holds because bytes is declared first and so destroyed last.
        Unref<GsfInput> input(
            gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), gsf_off_t(bytes.size()), FALSE));
        return input ? readInput(input.p, path) : DocumentSummary();
    }
    // From here the descriptor belongs to file and is closed through it, no longer with close().
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return {};
    }
    // The last argument, keep_open, is FALSE: the input closes file when it is released. Only when
    // no input was made does that stay to be done here.
    Unref<GsfInput> input(gsf_input_stdio_new_FILE(QFile::encodeName(path).constData(), file, FALSE));
    if (!input) {
        std::fclose(file);
        return {};
    }
    return readInput(input.p, path);
}

DocumentSummary ReadDocumentSummaryFromData(const QByteArray& data, const QString& name)
{
    initialiseOnce();
    // The bytes are used in place, without a copy; data outlives input because the caller holds it
    // during the call.
    Unref<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(data.constData()), gsf_off_t(data.size()), FALSE));
    if (!input) return {};
    return readInput(input.p, name);
}

QString summaryFormatName(DocumentSummary::Format format)
{
    // There is no default branch, so compilers can warn when a new format has no name here.
    switch (format) {
    case DocumentSummary::Ole2: return QStringLiteral("ole2");
    case DocumentSummary::Ooxml: return QStringLiteral("ooxml");
    case DocumentSummary::Odf: return QStringLiteral("odf");
    case DocumentSummary::None: break;
    }
    return QStringLiteral("none");
}

} // namespace suite
