// The summary reader over one table of document files built here: property sets written byte by
// byte as the OLE property set format lays them out (code pages, hostile lengths, cut streams),
// wrapped in OLE2 files by libgsf's writer; OOXML packages under both relationship types and
// without relationships; ODF meta data; and files that are no documents at all.
// With DOSSIER_WRITE_SUMMARY_SEEDS=<folder> the inputs are also written there (the fuzz seeds).
#include "support/TestSupport.h"

#include "base/Diagnostics.h"
#include "suite/runtime/OfficeWriter.h"
#include "suite/runtime/SummaryInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#undef signals
#include <gsf/gsf.h>

#include <sys/stat.h>

namespace {

using suite::DocumentSummary;

// Low byte first, as the property set format wants it: 0xFFFE goes out as FE FF.
void putU16(QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
void putU32(QByteArray& b, quint32 v)
{
    // Low byte first again: 0x00020006 becomes 06 00 02 00.
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

// One string property of the set. A declaredLength other than 0 is written in place of the true
// length, so a value can claim far more bytes than follow it.
struct Property {
    quint32 id;
    QByteArray value;             // VT_LPSTR bytes in the set's code page, without the terminator
    quint32 declaredLength = 0;   // 0: the real length with the terminator
};

// A SummaryInformation stream: the code page, then the string properties (2 title, 4 author).
QByteArray propertySet(quint16 codePage, const QList<Property>& properties)
{
    // The values are built first because the table ahead of them holds their offsets. These count
    // from the start of the set, its size field, not from the start of the stream. With two
    // properties count is 3 and headerSize 8 + 8 * 3 = 32, so the code page lies at 32 and the
    // first string at 40.
    QByteArray values;
    QList<quint32> offsets;
    const quint32 count = quint32(properties.size()) + 1;
    // Size and count take 8 bytes, then each property takes 8 for its id and offset. The code page
    // is one of them, hence the 1 added to the count.
    const quint32 headerSize = 8 + 8 * count;
    // Code page: VT_I2.
    offsets.append(headerSize + quint32(values.size()));
    putU32(values, 0x0002);
    // The type allows a signed 16-bit number only, so 65001 is stored as 0xFDE9, which a reader
    // that takes it as signed sees as -535. The two zero bytes after it fill the value up to a
    // multiple of four.
    putU16(values, codePage);
    putU16(values, 0);
    for (const Property& p : properties) {
        offsets.append(headerSize + quint32(values.size()));
        putU32(values, 0x001E);   // VT_LPSTR
        // The declared length includes the terminator but not the padding: "T" has length 2 and
        // takes 4 + 4 + 2 bytes, filled up to 12. The padding keeps the next value's offset a
        // multiple of four.
        const QByteArray bytes = p.value + '\0';
        putU32(values, p.declaredLength ? p.declaredLength : quint32(bytes.size()));
        values.append(bytes);
        while (values.size() % 4) values.append('\0');
    }
    QByteArray set;
    putU32(set, headerSize + quint32(values.size()));
    putU32(set, count);
    // Property 1 is the code page. It comes first in the table, and its offset is the first one
    // collected, which is why the strings below use offsets[i + 1].
    putU32(set, 1);
    putU32(set, offsets[0]);
    for (qsizetype i = 0; i < properties.size(); ++i) {
        putU32(set, properties[i].id);
        putU32(set, offsets[i + 1]);
    }
    set.append(values);

    QByteArray stream;
    // The stream header: byte order mark and version (2 + 2), system (4), class id (16), number of
    // sets (4), format id (16) and the set's offset (4) make 48 bytes, the offset written below. A
    // field added here has to change that number.
    putU16(stream, 0xFFFE);
    putU16(stream, 0);
    putU32(stream, 0x00020006);   // the writing system
    stream.append(QByteArray(16, '\0'));
    putU32(stream, 1);
    static const unsigned char fmtid[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                            0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    stream.append(reinterpret_cast<const char*>(fmtid), 16);
    putU32(stream, 48);
    stream.append(set);
    return stream;
}

// Copies the bytes, as the memory belongs to the sink. It has to be called after the container is
// closed and before the sink is released.
QByteArray memoryBytes(GsfOutput* sink)
{
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(sink)));
}

// Writes one file into a container. The child is closed before the reference from
// gsf_outfile_new_child is given up, so that its entry is finished when the next one begins.
void writeChild(GsfOutfile* parent, const char* name, const QByteArray& bytes)
{
    GsfOutput* child = gsf_outfile_new_child(parent, name, FALSE);
    gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
    gsf_output_close(child);
    g_object_unref(child);
}

// An OLE2 compound file with the summary stream (and a document stream beside it).
QByteArray ole2(const QByteArray& summaryStream)
{
    gsf_init();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    writeChild(ole, "WordDocument", QByteArray(512, 'w'));
    // The control character 5 is part of the stream's name in an OLE2 file. As an octal escape
    // with three digits it ends before the S.
    writeChild(ole, "\005SummaryInformation", summaryStream);
    // Closing writes out the container's own tables; only after that does the sink hold a whole
    // file to copy.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const QByteArray bytes = memoryBytes(sink);
    // The sink may already have been closed along with the container, so it is asked first and not
    // closed twice.
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return bytes;
}

// A zip of (path, data) parts.
QByteArray zip(const QList<QPair<QByteArray, QByteArray>>& parts)
{
    gsf_init();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* zip = gsf_outfile_zip_new(sink, nullptr);
    for (const auto& [path, data] : parts) {
        const QList<QByteArray> names = path.split('/');
        GsfOutfile* at = zip;
        QList<GsfOutput*> folders;
        // Opens a folder for every step of the path but the last: a/b.txt gives folder a and in it
        // the file b.txt. Each part opens its folders anew, so two parts in the same folder would
        // create it twice; the cases here keep to one part per folder.
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            GsfOutput* folder = gsf_outfile_new_child(at, names[i].constData(), TRUE);
            folders.append(folder);
            at = GSF_OUTFILE(folder);
        }
        writeChild(at, names.last().constData(), data);
        // Innermost folder first, since a folder has to be closed before the one that holds it.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            gsf_output_close(*it);
            g_object_unref(*it);
        }
    }
    gsf_output_close(GSF_OUTPUT(zip));
    g_object_unref(zip);
    const QByteArray bytes = memoryBytes(sink);
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return bytes;
}

const QByteArray kPackageType = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const QByteArray kOfficeType = "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";

// The relationship of the main document comes first, so a reader that took the first entry without
// looking at its type would go to word/document.xml, which no case packs. Type and target go in
// unescaped.
QByteArray rels(const QByteArray& type, const QByteArray& target)
{
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" + type + "\" Target=\"" + target + "\"/></Relationships>";
}

// What is passed as before stands ahead of the title and can push it deep into the part. The texts
// go in as they are, so a caller has to escape them itself.
QByteArray core(const QByteArray& title, const QByteArray& creator, const QByteArray& before = QByteArray())
{
    return "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + before + "<dc:title>" + title + "</dc:title><dc:creator>"
           + creator + "</dc:creator></cp:coreProperties>";
}

// A null initial leaves its element out, while an empty but non-null one would write it empty. The
// last editor comes before the initial creator in the text, so a reader that stopped at the first
// name found would give the wrong author.
QByteArray odfMeta(const QByteArray& title, const QByteArray& initial, const QByteArray& creator)
{
    return "<?xml version=\"1.0\"?><office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>"
           "<dc:title>" + title + "</dc:title><dc:creator>" + creator + "</dc:creator>"
           + (initial.isNull() ? QByteArray() : "<meta:initial-creator>" + initial + "</meta:initial-creator>")
           + "</office:meta></office:document-meta>";
}

QByteArray cp1251(const char* utf8)
{
    // "Расчёт балки Б-1" and "Иванов И.И." in Windows-1251, byte by byte.
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The letters from U+0410 to U+044F lie in the same order from 0xC0 to 0xFF in the code
        // page: U+0420 becomes 0xC0 + 0x10 = 0xD0. The letter ё and its capital lie outside that
        // run and have places of their own. Anything else turns into a question mark, so new texts
        // should keep to these letters and ASCII.
        if (u < 0x80) out.append(char(u));
        else if (u >= 0x410 && u <= 0x44F) out.append(char(0xC0 + (u - 0x410)));
        else if (u == 0x451) out.append(char(0xB8));   // ё
        else if (u == 0x401) out.append(char(0xA8));   // Ё
        else out.append('?');
    }
    return out;
}

// One input and what the reader has to make of it. An empty title or author means that the reader
// must give none, even where the file was recognised and the format is set.
struct Case {
    const char* what;
    QByteArray bytes;
    DocumentSummary::Format format;
    QString title;
    QString author;
};

QList<Case> cases()
{
    const QString beam = QString::fromUtf8("Расчёт балки Б-1");
    const QString ivanov = QString::fromUtf8("Иванов И.И.");
    // The tab and the control character each become a blank, and the title ends after 255
    // characters: "A B " is 4 of them, which leaves 251 of the 400 x.
    const QByteArray longTitle = QByteArray("A\tB\x01") + QByteArray(400, 'x');
    const QString cutTitle = QString("A B ") + QString(251, 'x');
    QByteArray bigCore = core("late title", "late author", "<!--" + QByteArray(2 * 1024 * 1024, '-') + " -->");
    QByteArray truncated = propertySet(1251, {{2, cp1251("Расчёт балки Б-1")}, {4, cp1251("Иванов И.И.")}});
    // 60 bytes are the stream header of 48 and 12 of the set: its size, its count and the id of
    // the first property, whose offset is already missing. The file still counts as OLE2, but no
    // string can be reached.
    truncated.truncate(60);
    // Damage is meant to cost only what it touches: a title with an impossible length is dropped,
    // and the author after it is still read. A relationship that leads out of the package is
    // ignored in favour of docProps/core.xml. An entity that points to a file yields no title. In
    // the literals in code page 1252 a hex escape ends only at a character that is no hex digit,
    // which matters when the texts are changed.
    return {
        {"OLE2 title in code page 1251", ole2(propertySet(1251, {{2, cp1251("Расчёт балки Б-1")}, {4, cp1251("Иванов И.И.")}})),
         DocumentSummary::Ole2, beam, ivanov},
        {"OLE2 in code page 1252", ole2(propertySet(1252, {{2, "Caf\xe9 M\xfcller"}, {4, "Fran\xe7ois"}})),
         DocumentSummary::Ole2, QString::fromUtf8("Café Müller"), QString::fromUtf8("François")},
        {"OLE2 in UTF-8", ole2(propertySet(65001, {{2, beam.toUtf8()}, {4, ivanov.toUtf8()}})), DocumentSummary::Ole2,
         beam, ivanov},
        {"OLE2 without a summary stream", ole2(QByteArray()).isEmpty() ? QByteArray() : ole2(QByteArray()),
         DocumentSummary::Ole2, {}, {}},
        {"OLE2 property set cut to 60 bytes", ole2(truncated), DocumentSummary::Ole2, {}, {}},
        {"OLE2 title claiming 2 GB", ole2(propertySet(65001, {{2, "T", 0x7ffffff0}, {4, ivanov.toUtf8()}})),
         DocumentSummary::Ole2, {}, ivanov},
        {"OLE2 with control characters and a long title", ole2(propertySet(65001, {{2, longTitle}})),
         DocumentSummary::Ole2, cutTitle, {}},
        {"LibreOffice docx: officedocument relationship type",
         zip({{"_rels/.rels", rels(kOfficeType, "docProps/core.xml")}, {"docProps/core.xml", core("Office type", "Petrova")}}),
         DocumentSummary::Ooxml, "Office type", "Petrova"},
        {"docx: package relationship type to another part",
         zip({{"_rels/.rels", rels(kPackageType, "/meta/props.xml")}, {"meta/props.xml", core("Package type", "Sidorov")}}),
         DocumentSummary::Ooxml, "Package type", "Sidorov"},
        {"docx without relationships", zip({{"docProps/core.xml", core("No rels", "Ivanov")}}), DocumentSummary::Ooxml,
         "No rels", "Ivanov"},
        {"core.xml past 1 MiB is not read", zip({{"docProps/core.xml", bigCore}}), DocumentSummary::Ooxml, {}, {}},
        {"relationships leading out of the package",
         zip({{"_rels/.rels", rels(kPackageType, "../../etc/passwd")}, {"docProps/core.xml", core("Kept", "Here")}}),
         DocumentSummary::Ooxml, "Kept", "Here"},
        {"ODF: the initial creator is the author",
         zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"meta.xml", odfMeta("Plan", "First", "Last")}}),
         DocumentSummary::Odf, "Plan", "First"},
        {"ODF without an initial creator", zip({{"meta.xml", odfMeta("Plan", QByteArray(), "Last")}}), DocumentSummary::Odf,
         "Plan", "Last"},
        {"ODF meta data with an external entity",
         zip({{"meta.xml", "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<m xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>&x;</dc:title></m>"}}),
         DocumentSummary::Odf, {}, {}},
        {"zip without meta data", zip({{"mimetype", "application/zip"}, {"a/b.txt", "x"}}), DocumentSummary::None, {}, {}},
        {"text file named .doc", "Это просто текст, а не документ.\n", DocumentSummary::None, {}, {}},
        {"empty file", QByteArray(), DocumentSummary::None, {}, {}},
        {"OLE2 magic and nothing else", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, '\xff'),
         DocumentSummary::None, {}, {}},
    };
}

TEST(SummaryReader, ReadsTitleAndAuthorOfEachFormatAndNothingOfDamagedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Unset means that no seeds are written; the checks run the same either way.
    const QString seeds = qEnvironmentVariable("DOSSIER_WRITE_SUMMARY_SEEDS");
    int n = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Every input gets the extension doc, including the zip packages and the plain text, so
        // the format can only come from the content.
        const QString path = dir.filePath(QString("case%1.doc").arg(n));
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        // Numbered with two digits, seed00, seed01 and so on, in the order of the table; a row put
        // in the middle renumbers those after it.
        if (!seeds.isEmpty()) testsupport::writeAll(QString("%1/seed%2").arg(seeds).arg(n, 2, 10, QChar('0')), c.bytes);
        ++n;
        const DocumentSummary fromFile = suite::ReadDocumentSummary(path);
        EXPECT_EQ(fromFile.format, c.format);
        EXPECT_EQ(fromFile.title, c.title);
        EXPECT_EQ(fromFile.author, c.author);
        // The same bytes again without a file: both entrances have to agree in format, title and
        // author.
        const DocumentSummary fromData = suite::ReadDocumentSummaryFromData(c.bytes, c.what);
        EXPECT_EQ(fromData.format, c.format);
        EXPECT_EQ(fromData.title, c.title);
        EXPECT_EQ(fromData.author, c.author);
    }
}

TEST(SummaryReader, ADamagedFileIsToldOnceAndNoFifoBlocksTheReader)
{
    QTemporaryDir dir;
    // The record is shared by the whole process, so what earlier tests left there is dropped
    // before counting.
    suite::diagnostics::clearRecorded();
    QByteArray truncated = propertySet(1251, {{2, "x"}, {4, "y"}});
    truncated.truncate(60);
    suite::ReadDocumentSummaryFromData(ole2(propertySet(65001, {{2, "T", 0x7ffffff0}})), "huge.doc");
    int told = 0;
    // Counts the entries that carry this input's name. One is allowed and none is as well; a
    // second for the same input fails.
    for (const auto& d : suite::diagnostics::recorded()) told += d.detail1 == "huge.doc";
    EXPECT_LE(told, 1);
    // A FIFO in a document's place: not opened for reading, so nothing waits for a writer.
    const QString fifo = dir.filePath("Report.doc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(suite::ReadDocumentSummary(fifo).format, DocumentSummary::None);
    // A missing file gives the same answer as one that is no document, so callers get an empty
    // summary in both cases.
    EXPECT_EQ(suite::ReadDocumentSummary(dir.filePath("missing.doc")).format, DocumentSummary::None);
}

TEST(SummaryReader, ReadsWhatTheDirectWriterWrites)
{
    // The ampersand and the angle brackets are markup in the XML of both formats. The title comes
    // back unchanged only if the writer escapes it and the reader undoes that.
    const QString title = QString::fromUtf8("Пояснительная записка & <приложения>");
    const QString author = QString::fromUtf8("Иванов И.И.");
    struct Kind {
        suite::OfficeKind kind;
        DocumentSummary::Format format;
    };
    for (const Kind& k : {Kind{suite::OfficeKind::Docx, DocumentSummary::Ooxml}, Kind{suite::OfficeKind::Dotx, DocumentSummary::Ooxml},
                          Kind{suite::OfficeKind::Odt, DocumentSummary::Odf}, Kind{suite::OfficeKind::Ott, DocumentSummary::Odf}}) {
        const QByteArray bytes = suite::makeOfficeDocument(k.kind, title, author, {"text"});
        ASSERT_FALSE(bytes.isEmpty());
        const DocumentSummary s = suite::ReadDocumentSummaryFromData(bytes);
        EXPECT_EQ(s.format, k.format);
        EXPECT_EQ(s.title, title);
        EXPECT_EQ(s.author, author);
    }
    // ODF keeps its mime type first and uncompressed.
    const QByteArray odt = suite::makeOfficeDocument(suite::OfficeKind::Odt, "t", "a", {});
    // A zip entry starts with 30 fixed bytes, then its name. "mimetype" has 8 letters, so the
    // content begins at 38 if there is no extra field, and its 39 characters are readable there
    // only when stored uncompressed.
    EXPECT_EQ(odt.mid(30, 8), "mimetype");
    EXPECT_EQ(odt.mid(38, 39), "application/vnd.oasis.opendocument.text");
}

} // namespace
