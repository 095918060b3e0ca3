#pragma once
// The document types the user edits: the rows of the new-document templates and of the open
// definitions, their checks and how they go back into Document.cfg. No widgets: doctypes/ui shows
// them, dossier-cli uses them directly. Questions and refusals go through the message service.
#include "sections/Dsshell.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace doctypes {

struct NewRow {
    QString name;
    QString templateFile;   // bare: a file of the start folder
};

struct OpenRow {
    QString extension;      // without "."
    QString description;
    QString commandLine;
};

// The program's start folder (where Document.cfg and the templates live); empty when unknown.
QString StartFolder();

// Texts that the data file can store: a type name without "=" or a line break; an extension
// without "\", "=", "/" or a line break. Keystrokes that would break them are refused.
bool IsStorableName(const QString& name);
bool IsStorableExtension(const QString& extension);
// An extension as typed, without its leading dots.
QString CleanExtension(const QString& extension);

// The checks of a new or edited template row; name and templateFile are trimmed and, when
// accepted, templateFile is the bare file name (a file from elsewhere copied into the start
// folder). others: the other rows. focusTemplate tells which field takes the focus after a refusal.
// 0 when accepted, else the message id shown.
int AcceptNewType(QString& name, QString& templateFile, const QList<NewRow>& others, bool* focusTemplate = nullptr);

// The checks of an open definition: 0 when accepted, else the message id shown.
int AcceptOpenType(QString& extension, const QString& program, const QString& description,
                   const QList<OpenRow>& others);

// Both lists of Document.cfg as rows, and their saving.
class DocTypesModel {
public:
    // Reads Document.cfg; false when it was there but could not be read completely.
    bool Load();
    // Writes the changed lists; nothing when neither changed. False (message 61296 with the
    // path shown) when it could not be written: the rows stay as they are.
    bool Save();

    QList<NewRow> newRows;
    QList<OpenRow> openRows;
    bool newChanged = false;
    bool openChanged = false;

    // How many "new" types the desktop's sources add (shown, not edited here).
    int OtherSourceCount() const;

    // The row operations of both pages: index of the row to select afterwards (-1: none).
    int InsertNew(int selected, const NewRow& row);
    int RemoveNew(int index);
    int InsertOpen(int selected, const OpenRow& row);
    int RemoveOpen(int index);

private:
    CDocTypeCommands m_holder;
};

} // namespace doctypes
