/*
 * Makes new word-processor documents: it checks a proposed name, gathers the template pages and
 * turns a template package into a document. CreateWordDocument calls
 * CWordProcessor::CreateDocument, which calls WriteDocumentFromTemplate; that reads the template's
 * zip into a tree of Part, lets makeOoxml or makeOdf edit the tree, packs it in memory and renames
 * a temporary file to the target. The engine does not repeat CheckNewDocumentName, so the name has
 * to be checked beforehand. Failures come back as false with a text in error; CreateWordDocument
 * turns them into a message.
 */
#include "Winword/Newdoc.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/OfficeWriter.h"
#include "suite/runtime/Programs.h"
#include "suite/runtime/SummaryInfo.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#undef signals
#include <gsf/gsf.h>

#include <algorithm>
#include <functional>

namespace winword {
namespace {


// Fills error and hands the id back, so that a check can set its text and leave in one statement.
int refuse(int id, QString& error, const QStringList& args = {})
{
    error = platform::messageText(id, args);
    return id;
}

// ---- the package of a template ---------------------------------------------------------------

struct Part {
    // One path segment, not the whole path: "docProps/core.xml" is a folder "docProps" with a
    // child "core.xml".
    QString name;
    bool folder = false;
    QByteArray bytes;
    // Children are held by value, so a pointer to a child stops being valid when this list grows
    // or is reordered.
    std::vector<Part> children;
};

// Loads a package folder recursively. On failure the tree keeps what was read so far, so the
// caller has to discard it.
bool readTree(GsfInfile* in, Part& into)
{
    const int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(in, i);
        if (!child) return false;
        Part part;
        part.name = QString::fromUtf8(gsf_input_name(child));
        bool ok = true;
        // In libgsf a plain zip member is a GsfInfile too, so the type alone does not tell a
        // folder; a member without a directory reports a negative child count.
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            part.folder = true;
            ok = readTree(GSF_INFILE(child), part);
        } else {
            const gsf_off_t size = gsf_input_size(child);
            // The limit is 64 MiB (67,108,864 bytes) for one part, not for the sum. One byte more
            // fails the whole read instead of leaving the part out.
            if (size > 64 * 1024 * 1024) ok = false;
            else if (size > 0) {
                // With a null buffer libgsf returns memory that belongs to child, so the bytes are
                // copied before child is released below.
                const guint8* data = gsf_input_read(child, size_t(size), nullptr);
                if (data) part.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
                else ok = false;
            }
        }
        g_object_unref(child);
        if (!ok) return false;
        into.children.push_back(std::move(part));
    }
    return true;
}

// Walks the tree one segment at a time, matching case. With create, missing segments are added:
// for "docProps/core.xml" the first becomes a folder (1 < 2) and the last a file (2 < 2 is false).
// The pointer returned holds only until the list it points into changes.
Part* find(Part& root, const QString& path, bool create = false)
{
    Part* at = &root;
    const QStringList names = path.split('/', Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        Part* next = nullptr;
        for (Part& c : at->children)
            if (c.name == names[i]) next = &c;
        if (!next) {
            if (!create) return nullptr;
            Part made;
            made.name = names[i];
            made.folder = i + 1 < names.size();
            at->children.push_back(std::move(made));
            next = &at->children.back();
        }
        at = next;
    }
    return at;
}

bool writeTree(GsfOutfile* out, const Part& folder, bool top)
{
    for (const Part& part : folder.children) {
        const QByteArray name = part.name.toUtf8();
        // ODF wants the mimetype entry uncompressed so that the kind can be read from the raw
        // file. Only the one in the package root counts, hence top.
        const bool stored = top && part.name == QLatin1String("mimetype");
        GsfOutput* child = stored ? gsf_outfile_new_child_full(out, name.constData(), FALSE, "compression-level",
                                                               GSF_ZIP_STORED, nullptr)
                                  : gsf_outfile_new_child(out, name.constData(), part.folder);
        if (!child) return false;
        bool ok = part.folder ? writeTree(GSF_OUTFILE(child), part, false)
                              : gsf_output_write(child, size_t(part.bytes.size()),
                                                 reinterpret_cast<const guint8*>(part.bytes.constData()));
        // The close stands before "&& ok" so that it also runs after a failed write; a failing
        // close fails the part as well.
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

// The XML of a property part with the entries in drop left out and insert's written first into
// the container element.
QByteArray rewriteProperties(const QByteArray& xml, const QString& container, const QStringList& drop,
                             const std::function<void(QXmlStreamWriter&)>& insert)
{
    QXmlStreamReader reader(xml);
    QByteArray result;
    QXmlStreamWriter writer(&result);
    // Depth inside a dropped element. For <dc:title>A</dc:title> the start tag sets 1, the text is
    // passed over and the end tag brings 0, so that the end tag is swallowed too and copying
    // resumes after it.
    int skipping = 0;
    bool inserted = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) return {};
        if (skipping > 0) {
            if (reader.isStartElement()) ++skipping;
            else if (reader.isEndElement()) --skipping;
            continue;
        }
        // Entries are compared as written, prefix included, which is why the callers' lists say
        // "dc:title" and not "title".
        if (reader.isStartElement() && drop.contains(reader.qualifiedName().toString())) {
            skipping = 1;
            continue;
        }
        writer.writeCurrentToken(reader);
        // The container is matched by its local name: "meta" finds office:meta but not the outer
        // office:document-meta. The start tag is already written here, so the new entries land
        // inside the element, and inserted keeps them to the first match.
        if (reader.isStartElement() && !inserted && reader.name() == container) {
            insert(writer);
            inserted = true;
        }
    }
    // An empty result means failure to both callers, whether the XML was malformed or had no
    // container to take the entries.
    return inserted ? result : QByteArray();
}

// The Z is literal text in the format and is true only because the time is taken in UTC.
QString nowW3c() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")); }

constexpr char kCoreNs[] = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr char kDcNs[] = "http://purl.org/dc/elements/1.1/";
constexpr char kDcTermsNs[] = "http://purl.org/dc/terms/";
constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kMetaNs[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
// Ends in the suffix by which makeOoxml looks for the core relationship, so a relationship written
// with it is found by the same search.
constexpr char kCoreRel[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// An empty coreProperties element that rewriteProperties fills afterwards. The namespaces are
// written before the start tag, so they are declared on that element and the entries can use their
// prefixes.
QByteArray newCore()
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kCoreNs, "cp");
    w.writeNamespace(kDcNs, "dc");
    w.writeNamespace(kDcTermsNs, "dcterms");
    w.writeNamespace(kXsiNs, "xsi");
    w.writeStartElement(kCoreNs, "coreProperties");
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

void writeCoreEntries(QXmlStreamWriter& w, const QString& title, const QString& author, const QString& now)
{
    w.writeTextElement(kDcNs, "title", title);
    w.writeTextElement(kDcNs, "creator", author);
    w.writeTextElement(kCoreNs, "lastModifiedBy", author);
    // Both dates get the same moment, as the document is new. The type value "dcterms:W3CDTF" is
    // itself a prefixed name, so it relies on the prefix dcterms being declared in the part.
    for (const char* name : {"created", "modified"}) {
        w.writeStartElement(kDcTermsNs, name);
        w.writeAttribute(kXsiNs, "type", "dcterms:W3CDTF");
        w.writeCharacters(now);
        w.writeEndElement();
    }
}

// The main part and core part of an OOXML package from its relationships.
QString relationshipTarget(const QByteArray& rels, const QString& typeSuffix)
{
    QXmlStreamReader r(rels);
    // readNextStartElement returns false at each closing tag, so the atEnd test is what carries
    // the loop on to the next Relationship. The first match wins.
    while (r.readNextStartElement() || !r.atEnd()) {
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")
            && r.attributes().value("Type").toString().endsWith(typeSuffix)) {
            // Targets may be written from the package root: "/word/document.xml" becomes
            // "word/document.xml". makeOoxml puts one slash back in front for the part name in the
            // content types.
            QString target = r.attributes().value("Target").toString();
            while (target.startsWith('/')) target.remove(0, 1);
            return target;
        }
        if (r.hasError()) break;
    }
    return {};
}

// Edits the tree in place; after false it may be half changed and must not be packed.
bool makeOoxml(Part& root, const QString& title, const QString& author, QString& error)
{
    Part* types = find(root, "[Content_Types].xml");
    Part* rels = find(root, "_rels/.rels");
    if (!types || !rels) {
        error = QStringLiteral("not a word-processor package");
        return false;
    }
    // Only the presence of a main part matters here; its path is not used further.
    const QString main = relationshipTarget(rels->bytes, "/officeDocument");
    if (main.isEmpty()) {
        error = QStringLiteral("the package has no main part");
        return false;
    }
    // The declared content type is what makes the main part a template; the part itself stays as
    // it is.
    types->bytes.replace("wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");
    const QString now = nowW3c();
    QString core = relationshipTarget(rels->bytes, "/metadata/core-properties");
    // Two cases: without a core relationship one is added for docProps/core.xml; with a
    // relationship whose part is absent, the path it names is kept and only the part is made.
    if (core.isEmpty() || !find(root, core)) {
        if (core.isEmpty()) {
            core = QStringLiteral("docProps/core.xml");
            rels->bytes.replace("</Relationships>", QByteArray(QByteArray("<Relationship Id=\"rIdDossierCore\" Type=\"") + kCoreRel
                                                                   + "\" Target=\"docProps/core.xml\"/></Relationships>"));
        }
        // Adds the content type only when the part name is not yet mentioned, since a part may
        // have just one Override.
        if (!types->bytes.contains(("/" + core).toUtf8()))
            types->bytes.replace("</Types>", QByteArray("<Override PartName=\"/" + core.toUtf8()
                                                            + "\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>"));
        // This can add a folder to the root list and so invalidate types and rels; they are not
        // used from here on, and the core part is looked up afresh.
        find(root, core, true)->bytes = newCore();
    }
    Part* corePart = find(root, core);
    // cp:revision is dropped and not written again, so the document does not inherit the
    // template's count. Entries that are not in the list are copied as they are.
    corePart->bytes = rewriteProperties(
        corePart->bytes, "coreProperties",
        {"dc:title", "dc:creator", "cp:lastModifiedBy", "dcterms:created", "dcterms:modified", "cp:revision"},
        [&](QXmlStreamWriter& w) { writeCoreEntries(w, title, author, now); });
    if (corePart->bytes.isEmpty()) {
        error = QStringLiteral("the core properties cannot be read");
        return false;
    }
    return true;
}

// Edits the tree in place like makeOoxml, and likewise leaves it half changed on failure.
bool makeOdf(Part& root, const QString& title, const QString& author, QString& error)
{
    Part* mime = find(root, "mimetype");
    Part* manifest = find(root, "META-INF/manifest.xml");
    if (!mime || !manifest) {
        error = QStringLiteral("not a word-processor package");
        return false;
    }
    // Turns "application/vnd.oasis.opendocument.text-template" into
    // "application/vnd.oasis.opendocument.text". The manifest repeats the type for the package as
    // a whole, and the two have to agree.
    mime->bytes.replace("opendocument.text-template", "opendocument.text");
    manifest->bytes.replace("opendocument.text-template", "opendocument.text");
    // The mime type is the package's first entry.
    std::stable_partition(root.children.begin(), root.children.end(),
                          [](const Part& p) { return p.name == QLatin1String("mimetype"); });
    Part* meta = find(root, "meta.xml");
    if (!meta) {
        meta = find(root, "meta.xml", true);
        // The empty office:meta is the container that rewriteProperties needs below; without it
        // the result would be empty and the creation would fail.
        meta->bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:meta/></office:document-meta>";
        // manifest is still valid after the partition and the added entry: it points into the
        // child list of META-INF, and moving a Part hands that list over whole. mime points into
        // the root list itself, so it must not be used after the partition.
        if (!manifest->bytes.contains("\"meta.xml\""))
            manifest->bytes.replace("</manifest:manifest>", "<manifest:file-entry manifest:full-path=\"meta.xml\" "
                                                            "manifest:media-type=\"text/xml\"/></manifest:manifest>");
    }
    const QString now = nowW3c();
    // In ODF meta:initial-creator is who made the document and dc:creator who last changed it; for
    // a new document both are the author, and both dates are now.
    meta->bytes = rewriteProperties(meta->bytes, "meta",
                                    {"dc:title", "meta:initial-creator", "dc:creator", "meta:creation-date", "dc:date"},
                                    [&](QXmlStreamWriter& w) {
                                        w.writeTextElement(kDcNs, "title", title);
                                        w.writeTextElement(kMetaNs, "initial-creator", author);
                                        w.writeTextElement(kDcNs, "creator", author);
                                        w.writeTextElement(kMetaNs, "creation-date", now);
                                        w.writeTextElement(kDcNs, "date", now);
                                    });
    if (meta->bytes.isEmpty()) {
        error = QStringLiteral("the meta data cannot be read");
        return false;
    }
    return true;
}

// Packs the tree in memory, so that a failure here leaves nothing on disk. An empty result means
// failure.
QByteArray packageBytes(const Part& root, QString& error)
{
    GsfOutput* sink = gsf_output_memory_new();
    GError* gerror = nullptr;
    GsfOutfile* zip = gsf_outfile_zip_new(sink, &gerror);
    if (gerror) g_error_free(gerror);
    QByteArray bytes;
    if (zip) {
        const bool ok = writeTree(zip, root, true);
        // Closing the zip writes its directory of entries, so the bytes are complete only after
        // this and are taken only when it succeeded.
        const bool closed = gsf_output_close(GSF_OUTPUT(zip));
        g_object_unref(zip);
        if (ok && closed) {
            const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
            // The memory belongs to sink, so it is copied before sink is released.
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(sink)));
        }
    }
    // The sink may already have been closed along with the zip; the test avoids closing it twice.
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    if (bytes.isEmpty()) error = QStringLiteral("the package cannot be written");
    return bytes;
}

int g_nUseCount = 0;

} // namespace

// ---- the name check --------------------------------------------------------------------------

int CheckNewDocumentName(const QString& name, const QString& requiredExtension, const QString& folder,
                         QString& error)
{
    // The first rule broken decides which refusal the user sees, so the order of the checks is
    // part of the behaviour. Acceptance leaves error empty.
    error.clear();
    if (name.isEmpty()) return refuse(133, error);
    const QString forbidden = QString::fromLatin1(kForbiddenNameChars);
    for (QChar c : name)
        if (forbidden.contains(c)) return refuse(140, error, {forbidden});
    // What Linux takes but the shared folder's other machines cannot: control characters, a
    // trailing blank or dot, more than 255 bytes.
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return refuse(139, error);
    // Tested before the extension is appended, which would hide the ending: "Report " would turn
    // into "Report .docx".
    if (name.endsWith(' ') || name.endsWith('.')) return refuse(139, error);
    if (name.startsWith('.')) return refuse(133, error);
    const int dot = name.lastIndexOf('.');
    // Only the part from the last dot counts: for ".docx", "Report.DOCX" passes, while "Plan v1.2"
    // is refused because ".2" is taken as its extension.
    if (dot >= 0 && name.mid(dot).compare(requiredExtension, Qt::CaseInsensitive) != 0)
        return refuse(131, error, {requiredExtension});
    const QString fileName = NewDocumentFileName(name, requiredExtension);
    // Counted in bytes with the extension. Cyrillic letters take two bytes each in UTF-8, so 125
    // of them plus ".docx" make 255 and pass; 126 make 257 and are refused.
    if (fileName.toUtf8().size() > kMaxFileNameBytes) return refuse(135, error);
    if (fio_test_filename(fileName) != 0) return refuse(139, error);
    // exists follows links and says no for a link whose target is gone, so links are tested
    // separately. The name can still be taken later; the rename in WriteDocumentFromTemplate
    // covers that.
    if (QFileInfo::exists(folder + '/' + fileName) || QFileInfo(folder + '/' + fileName).isSymLink())
        return refuse(138, error);
    return 0;
}

QString NewDocumentFileName(const QString& name, const QString& requiredExtension)
{
    // Relies on the check having matched the extension of a name with a dot; an unchecked "v1.2"
    // would come back unchanged.
    return name.contains('.') ? name : name + requiredExtension;
}

QString ExtensionForTemplate(const QString& templatePath)
{
    // An empty path has an empty suffix and so gives ".docx", the kind of a blank document. Case
    // is ignored.
    const QString suffix = QFileInfo(templatePath).suffix().toLower();
    if (suffix == QLatin1String("dot")) return QStringLiteral(".doc");
    if (suffix == QLatin1String("ott")) return QStringLiteral(".odt");
    return QStringLiteral(".docx");
}

const QString& TemplateRecord::Title()
{
    if (titlePending) {
        // Cleared before the read, so that a template without a title is not opened again at each
        // call.
        titlePending = false;
        title = suite::ReadDocumentSummary(fullPath).title;
    }
    return title;
}

// ---- the pages -------------------------------------------------------------------------------

QString LocalTemplatesFolder()
{
    const QString configHome = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") ? QDir::homePath() + "/.config"
                                                                              : qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty result makes BuildTemplatePages leave out the local page and those of its
    // sub-folders.
    const QString folder = configHome + "/libreoffice/4/user/template";
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString ArchformFolders()
{
    QString qvIni;
    if (qv_suche_datei(QString(), QString(), QString(), qvIni) != 0) {
        qv_message("qv4.ini not found", QString(), QString(), "Newdoc", __LINE__);
        return {};
    }
    QString value;
    if (ini_read_string(qvIni, "System", "Archform", value, 256) != 0 || value.trimmed().isEmpty()) {
        qv_message("Section System or path Archform not found in qv4.ini", QString(), QString(), "Newdoc", __LINE__);
        return {};
    }
    QStringList folders;
    for (QString folder : value.split(';', Qt::SkipEmptyParts)) {
        // Trimmed before the path test, as a leading blank would make an absolute path look
        // relative. With the suite root /opt/suite, "forms; /srv/forms" gives
        // "/opt/suite/forms;/srv/forms".
        folder = folder.trimmed();
        if (QDir::isRelativePath(folder)) folder = suite::suiteRoot() + '/' + folder;
        folders.append(QDir::cleanPath(folder));
    }
    return folders.join(';');
}

std::vector<TemplateRecord> ListTemplates(const QString& folders)
{
    std::vector<TemplateRecord> records;
    for (QString folder : folders.split(';', Qt::SkipEmptyParts)) {
        folder = folder.trimmed();
        QList<FioEntry> entries;
        const size_t before = records.size();
        if (fio_listdir(folder, "*", 1, entries) == 0)
            for (const FioEntry& e : entries) {
                const QString path = folder + '/' + e.name;
                if (e.name.startsWith('.') || !CWordProcessor::CanUseTemplate(path)) continue;
                // The title is left pending, so listing a folder does not open its templates;
                // Title() does that on demand.
                records.push_back({e.name, path, QString(), true});
            }
        // Comparing the counts catches a failed listing and a folder without usable templates
        // alike.
        if (records.size() == before)
            qv_message("Failed to list *.dot files in directory", folder, QString(), "Newdoc", __LINE__);
    }
    return records;
}

static QString tabCaption(const QString& title, const QString& folder)
{
    // cleanPath takes off a trailing slash, which would leave fileName empty. Qt reads a single
    // "&" in a tab caption as a shortcut mark, so "R&D" has to be passed as "R&&D".
    QString caption = title.isEmpty() ? QFileInfo(QDir::cleanPath(folder)).fileName() : title;
    return caption.replace('&', QLatin1String("&&"));
}

std::vector<TemplatePage> BuildTemplatePages()
{
    std::vector<TemplatePage> pages;
    const QString local = LocalTemplatesFolder();
    if (!local.isEmpty()) {
        pages.push_back({tabCaption(platform::messageText(61290), local), local, ListTemplates(local)});
        QList<FioEntry> entries;
        if (fio_listdir(local, "*", 2, entries) == 0)
            for (const FioEntry& e : entries) {
                const QString sub = local + '/' + e.name;
                if (!QFileInfo(sub).isDir()) continue;
                QList<FioEntry> files;
                // The sub-folder is probed first because ListTemplates would post a diagnostic for
                // one without usable templates, and an empty page would follow.
                bool usable = false;
                if (fio_listdir(sub, "*", 1, files) == 0)
                    for (const FioEntry& f : files) usable = usable || CWordProcessor::CanUseTemplate(sub + '/' + f.name);
                if (usable) pages.push_back({tabCaption(QString(), sub), sub, ListTemplates(sub)});
            }
    }
    const QString archform = ArchformFolders();
    // All Archform folders share this one page, which is added even when no template was found in
    // them.
    if (!archform.isEmpty()) pages.push_back({tabCaption("Archform", archform), archform, ListTemplates(archform)});
    return pages;
}

std::vector<std::unique_ptr<CShellNewCommand>> OtherDocumentTypes() { return CDocTypeCommands::AllNewCommands(); }

WizardMemory& wizardMemory()
{
    static WizardMemory memory;
    return memory;
}

QString DefaultAuthor()
{
    QString user;
    qvproj_GetUser(user);
    return user.left(80);
}

// ---- the word processor ----------------------------------------------------------------------

bool CWordProcessor::Connect()
{
    // Each Connect needs one Release, whatever becomes of the document in between.
    ++g_nUseCount;
    return true;
}

void CWordProcessor::Release()
{
    // A surplus Release stops at zero, so it cannot eat into a later Connect.
    if (g_nUseCount > 0) --g_nUseCount;
}

int CWordProcessor::UseCount() { return g_nUseCount; }

bool CWordProcessor::CanUseTemplate(const QString& path)
{
    // Judged by the suffix alone, without opening the file. The kinds have to match those
    // WriteDocumentFromTemplate accepts, or the wizard would offer templates that then fail.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("dotx") || suffix == QLatin1String("ott");
}

bool CWordProcessor::CreateDocument(const QString& templatePath, const QString& target, const QString& title,
                                    const QString& author, QString& error, QString* engineName, Engine)
{
    // Set before the work, so the caller learns the engine after a failure too.
    if (engineName) *engineName = QStringLiteral("direct");
    const bool made = WriteDocumentFromTemplate(templatePath, target, title, author, error);
    if (!made) qv_message("New document not made", target, QStringLiteral("engine direct: %1").arg(error), "Newdoc", __LINE__);
    return made;
}

bool WriteDocumentFromTemplate(const QString& templatePath, const QString& target, const QString& title,
                               const QString& author, QString& error)
{
    QByteArray bytes;
    if (templatePath.isEmpty()) {
        // Without a template the target's extension picks the kind, and only text documents are
        // let through.
        suite::OfficeKind kind = suite::OfficeKind::Docx;
        if (!suite::officeKindForName(target, kind) || (kind != suite::OfficeKind::Docx && kind != suite::OfficeKind::Odt)) {
            error = QStringLiteral("no document kind for %1").arg(target);
            return false;
        }
        bytes = suite::makeOfficeDocument(kind, title, author, {});
    } else {
        const QString suffix = QFileInfo(templatePath).suffix().toLower();
        const bool ooxml = suffix == QLatin1String("dotx");
        if (!ooxml && suffix != QLatin1String("ott")) {
            error = QStringLiteral("the template kind .%1 needs the office suite").arg(suffix);
            return false;
        }
        gsf_init();
        GError* gerror = nullptr;
        GsfInput* input = gsf_input_stdio_new(QFile::encodeName(templatePath).constData(), &gerror);
        if (gerror) {
            error = QString::fromUtf8(gerror->message);
            g_error_free(gerror);
            gerror = nullptr;
        }
        if (!input) {
            // A message from GLib says more and is kept; this text is for a failure that brought
            // none.
            if (error.isEmpty()) error = QStringLiteral("the template cannot be read");
            return false;
        }
        GsfInfile* zip = gsf_infile_zip_new(input, &gerror);
        // The zip reader holds its own reference to the input, so this one can go whether or not
        // the package opened.
        g_object_unref(input);
        if (gerror) g_error_free(gerror);
        if (!zip) {
            error = QStringLiteral("the template is no package");
            return false;
        }
        Part root;
        root.folder = true;
        const bool read = readTree(zip, root);
        // The tree holds copies of the bytes, so the package can be closed before the editing
        // starts.
        g_object_unref(zip);
        if (!read) {
            error = QStringLiteral("the template cannot be read");
            return false;
        }
        if (!(ooxml ? makeOoxml(root, title, author, error) : makeOdf(root, title, author, error))) return false;
        bytes = packageBytes(root, error);
        if (bytes.isEmpty()) return false;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // The temporary file lies in the target's own folder, so the rename stays on one file system
    // and a half-written document never appears under the final name.
    const QString temporary = fio_tmpnam(folder, QStringLiteral(".new"));
    if (!suite::writeNewFile(temporary, bytes, error)) return false;
    if (fio_rename(temporary, target) != 0) {
        // Without this a refused rename would leave the temporary file behind in the section
        // folder.
        QFile::remove(temporary);
        error = QStringLiteral("%1 exists or cannot be written").arg(target);
        return false;
    }
    return true;
}

bool CreateWordDocument(const QString& folder, const QString& fileName, const QString& templatePath,
                        const QString& title, const QString& author)
{
    const QString target = folder + '/' + fileName;
    if (!CWordProcessor::Connect()) return false;
    QString error;
    // A reported success is checked against the disk before the document is opened.
    const bool made = CWordProcessor::CreateDocument(templatePath, target, title, author, error)
        && QFileInfo(target).isFile();
    // Released before the result is looked at, so that both ways out leave the count balanced.
    CWordProcessor::Release();
    if (!made) {
        platform::ShowMessage(79, {target});
        return false;
    }
    sections::OpenDocument(target);
    return true;
}

// ---- the default templates of the suite home -------------------------------------------------

bool DefaultTemplatesRegistered()
{
    // A static initialised by a lambda: the registration runs at the first call only, and later
    // calls just return its result.
    static const bool registered = [] {
    const auto add = [](const char* name, suite::OfficeKind kind, const char* title, QStringList text) {
        // The document is built when the callback runs, not here. It captures by value, and title
        // is a bare pointer, so titles must be string literals or otherwise outlive the
        // registration.
        suite::registerDefaultSuiteFile(QStringLiteral("Vorlagen/") + QString::fromUtf8(name),
                                        [=] { return suite::makeOfficeDocument(kind, QString::fromUtf8(title), QString(), text); });
    };
    add("Пустой документ.dotx", suite::OfficeKind::Dotx, "", {});
    add("Письмо.dotx", suite::OfficeKind::Dotx, "Письмо",
        {QStringLiteral("Уважаемые коллеги!"), QString(), QStringLiteral("С уважением,")});
    add("Записка.ott", suite::OfficeKind::Ott, "Пояснительная записка",
        {QStringLiteral("Пояснительная записка"), QStringLiteral("1. Исходные данные"), QStringLiteral("2. Расчёт")});
    // The same section and key that ArchformFolders reads for the Archform page.
    suite::registerDefaultSuiteSetting("System", "Archform", "<root>/dossier/Vorlagen");
    return true;
    }();
    return registered;
}

namespace {
// Initialising this constant registers the templates during program start-up; nothing needs to
// read it.
[[maybe_unused]] const bool kTemplatesRegistered = DefaultTemplatesRegistered();
} // namespace

} // namespace winword
