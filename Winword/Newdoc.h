#pragma once
// New documents of the documents section: the checks and the choices of the new-document wizard
// (no widgets: Winword/ui shows them), and the word processor that makes a document from a
// template with a title and an author.
//
// The word processor has a built-in engine that always works: it copies a .dotx or .ott template
// package part by part, turns it into a document (.docx / .odt) and writes title, author and dates
// into its core properties / meta data. Without a template it writes a blank .docx.
#include "sections/Dsshell.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace winword {

// The characters a file name on the shared folder may never hold, in the order the message lists them.
inline constexpr const char* kForbiddenNameChars = "\\/:*?\"<>|";
// A file name's longest length in bytes (UTF-8).
inline constexpr int kMaxFileNameBytes = 255;

// Checks a new document's name for the section folder: 0 when acceptable, else the string id of
// the refusal with its text in error. requiredExtension holds its dot (".docx"); a name without
// "." is checked with it appended.
int CheckNewDocumentName(const QString& name, const QString& requiredExtension, const QString& folder,
                         QString& error);
// The file name a template page makes of an accepted name: the extension appended when it has none.
QString NewDocumentFileName(const QString& name, const QString& requiredExtension);

// The document extension a template makes: .dot -> ".doc", .ott -> ".odt", .dotx or none -> ".docx".
QString ExtensionForTemplate(const QString& templatePath);

// A template of a page: file name, full path and its title (read once, when first asked for).
struct TemplateRecord {
    QString fileName;
    QString fullPath;
    QString title;
    bool titlePending = true;
    const QString& Title();
};

// A template page of the wizard: its tab caption ("&" doubled), its folders (";" separated) and
// the usable templates found there, in listing order.
struct TemplatePage {
    QString caption;
    QString folders;
    std::vector<TemplateRecord> templates;
};

// The word processor's user templates folder; empty when there is none.
QString LocalTemplatesFolder();
// The folders of qv.ini [System] Archform (empty with a diagnostic when not there).
QString ArchformFolders();
// The templates of a ";" separated folder list that the engine can use (diagnostic per folder without any).
std::vector<TemplateRecord> ListTemplates(const QString& folders);
// The template pages: the local templates folder, each of its sub-folders that holds a usable
// template, then the Archform page.
std::vector<TemplatePage> BuildTemplatePages();
// The rows of the other-types page.
std::vector<std::unique_ptr<CShellNewCommand>> OtherDocumentTypes();

// What the wizard remembers for the run of the program.
struct WizardMemory {
    int page = 0;
    int templateRow = 0;
    int typeRow = 0;
    QString title;
    QString author;
    bool authorSet = false;
};
WizardMemory& wizardMemory();
// The author proposed the first time: the user's name, at most 80 characters.
QString DefaultAuthor();

// Makes new documents from templates, counting its users like a connection that is held open.
class CWordProcessor {
public:
    enum class Engine { Auto, Direct };
    static bool Connect();
    static void Release();
    static int UseCount();

    // Makes target (never replacing a file) from templatePath (empty: a blank document), with
    // title and author. True on success; else error says why. engineName gets the engine used.
    static bool CreateDocument(const QString& templatePath, const QString& target, const QString& title,
                               const QString& author, QString& error, QString* engineName = nullptr,
                               Engine engine = Engine::Auto);
    // Whether a template file is one the engines can use.
    static bool CanUseTemplate(const QString& path);
};

// The built-in engine: the package of templatePath (.dotx or .ott; empty: a blank .docx) written
// as the document target, atomically and never replacing a file.
bool WriteDocumentFromTemplate(const QString& templatePath, const QString& target, const QString& title,
                               const QString& author, QString& error);

// The template page's creation after the wizard's OK: the document made, checked, and opened.
// False (message 79 shown) when it could not be made.
bool CreateWordDocument(const QString& folder, const QString& fileName, const QString& templatePath,
                        const QString& title, const QString& author);

// Registers the default templates of the suite home ("Vorlagen" of the program folder) and the
// qv.ini key that names them; called from code that every program links.
bool DefaultTemplatesRegistered();

} // namespace winword
