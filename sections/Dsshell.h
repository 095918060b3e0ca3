#pragma once
// The document types: how to make a new document of a type and how to open a document, per file
// extension. They come from the program's own "Document.cfg" (the suite's start folder), from the
// shell's "new" definitions in the registry store, from the desktop's templates folder and, for
// opening, from the desktop's default program. Used by the sections that hold plain documents
// and by the document types dialogs.
//
// Document.cfg is a data tree:
//   [New]               type name = template file (in the start folder; kind 4)
//   [Open]              ext = command line (plain form, read only)
//   [Open\ext]          CmdLine = command line, Description = name (what is written)
// Saving replaces only "New" and "Open" and keeps every other entry, comment and sub-tree.
//
// Command lines are split first (the suite's Windows quoting rules) and the file put in place of
// "%s" (open) or "%1" (new) inside one argument afterwards, so a file name with blanks or quotes
// stays one argument; no shell ever sees one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

class CShellCommand {
public:
    virtual ~CShellCommand() = default;
    QString m_szExtension;   // with "." for new commands, without for open commands
    QString m_szName;        // the type's description
};

class CShellNewCommand : public CShellCommand {
public:
    enum Kind { KindNone = 0, KindEmptyFile = 1, KindData = 2, KindShellTemplate = 3, KindSuiteTemplate = 4 };
    // Where a command came from (what `dossier-cli doctypes --all` shows).
    enum Source { FromConfig, FromRegistry, FromTemplatesFolder };

    int m_nKind = KindNone;
    QByteArray m_pData;      // the stored data (kind 2) or the template file's name (kinds 3, 4)
    QByteArray m_pCommand;   // a program to run after creating the file; null when none
    int m_nDataSize = 0;
    int m_nCommandSize = 0;
    Source m_source = FromConfig;

    // The shell's "new" definition of ext (with ".") from the registry store's classes root.
    bool ReadShellNew(const QString& extension);
    // A kind-4 command; false (and a diagnostic) when either is empty or the file has no extension.
    bool SetTemplate(const QString& name, const QString& templateFile);
    // The template file (kinds 3 and 4) as text.
    QString TemplateFile() const;

    // Makes the new document fileName in folder (an extension is added when the name has none).
    // Never replaces a file; a file left incomplete by a failure is removed again. Opens the
    // new document afterwards. True on success; target is the file's full path.
    bool CreateDocument(const QString& folder, const QString& fileName, QString* target = nullptr,
                        QObject* context = nullptr);
    // The path CreateDocument would make.
    QString TargetPath(const QString& folder, const QString& fileName) const;
};

class CShellOpenCommand : public CShellCommand {
public:
    int m_nKind = 0;          // 2 when the command is defined
    QString m_szCommandLine;  // program and arguments

    // Kind 2; false when extension or command line is empty.
    bool Set(const QString& extension, const QString& name, const QString& commandLine);
    // Starts the command's program for file (a full path) in folder. True when it started.
    virtual bool Execute(const QString& folder, const QString& file);

    // The program and arguments that Execute starts for file; false when the command cannot run
    // here (no program, a Windows program, not found).
    bool ResolveArgv(const QString& file, QString& program, QStringList& arguments) const;
};

class CDocTypeCommands {
public:
    std::vector<std::unique_ptr<CShellNewCommand>> m_newCommands;
    std::vector<std::unique_ptr<CShellOpenCommand>> m_openCommands;

    // Empties both lists and reads Document.cfg. False when the file is there but could not be
    // read completely (what was read stays in the lists; SaveToConfig then refuses).
    bool LoadFromConfig();
    // Writes the "New" commands of kind 4 and the defined open commands into Document.cfg, under
    // the file change lock, keeping everything else of the file. False when nothing was written.
    bool SaveToConfig();
    CShellOpenCommand* FindOpenCommand(const QString& extension) const;

    // Every "new" type: Document.cfg's, then the registry store's, then the templates folder's;
    // ".pos", ".qvp" and ".doc" are left out of all three.
    static std::vector<std::unique_ptr<CShellNewCommand>> AllNewCommands();

private:
    bool m_bReadComplete = true;
};

namespace sections {

// Document.cfg's path (empty when the start folder is unknown); found: whether it exists.
QString documentConfigPath(bool* found = nullptr);
// The desktop's templates folder; empty when there is none (not there, or the home folder).
QString shellTemplatesFolder();
// The "new" commands of the registry store and of the templates folder.
std::vector<std::unique_ptr<CShellNewCommand>> registryNewCommands();
std::vector<std::unique_ptr<CShellNewCommand>> templatesFolderNewCommands();

// How a document would be opened: with a program of Document.cfg (desktop false) or with the
// desktop's opener (desktop true; program is the opener).
struct OpenPlan {
    bool desktop = false;
    QString program;
    QStringList arguments;
};
// False when the file is not there ("File bot found").
bool PlanOpenDocument(const QString& fullPath, OpenPlan& plan);
// Opens a document by its extension: Document.cfg's command, else the desktop. True when a
// program started. A desktop opener that fails within its first seconds shows message 81 on
// context's thread (when context is given).
bool OpenDocument(const QString& fullPath, QObject* context = nullptr);

// A command line as the user sees it: a program holding a blank or tab in quotes (with a blank
// after it), the trimmed arguments ("%s" when there are none).
QString JoinCommandLine(const QString& program, const QString& arguments);
// Program and argument text of a command line: a quoted program reaches to the next quote.
void SplitCommandLine(const QString& commandLine, QString& program, QString& arguments);

} // namespace sections
