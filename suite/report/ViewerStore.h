#pragma once
// The viewer library (vwrapi_*): the outputs kept in a project's dossier. The store is the hidden
// folder <project>/.ausgabe: ausgabe.ini is its index, the files lie beside it. Every change takes
// a lock (flock on ausgabe.ini.lck) and rewrites the index atomically; file names made from texts
// never leave the folder.
#include <QList>
#include <QString>

namespace suite::report {

struct ViewerEntry {
    QString section;     // Bereich: the section or application text
    QString position;    // Position: the document or position
    QString output;      // Ausgabe: the short or output name
    int importance = 0;  // Wichtigkeit 0..2
    QString file;        // Datei: a name in the store
    QString time;        // Zeit: ISO date and time
    QString path;        // the file's full path (not stored)
};

QString viewerStoreFolder(const QString& group, const QString& project);   // empty: no such project
// A file name made from a text: separators and control characters replaced, at most 100
// characters, unique in folder; never "." or "..".
QString storeFileName(const QString& folder, const QString& text, const QString& extension);

// The entries of the store, newest first within the same importance (importance 2 first).
// section non-empty: only that section's.
int vwrapi_GetList(const QString& group, const QString& project, const QString& section, int, int,
                   QList<ViewerEntry>& out);
// Adds an entry for a file already in the store, or copies `file` into it (file outside the
// store). True with the entry's file name.
bool vwrapi_AddOutput(const QString& group, const QString& project, ViewerEntry entry, const QString& file,
                      QString& error);
bool vwrapi_RemoveOutput(const QString& group, const QString& project, const QString& file, QString& error);

// A pending registration: application text, document name, short name and importance. It takes
// effect with the finished stream of the same project and names (vwrapi_CommitImportance), and is
// dropped otherwise.
struct PendingRegistration {
    QString group, project, application, document, shortName;
    int importance = 0;
};
void vwrapi_SetImportance(const QString& group, const QString& project, const PendingRegistration& record);
bool vwrapi_CommitImportance(const QString& group, const QString& project, const QString& application,
                             const QString& document, const QString& file, QString& error);
void vwrapi_DropPending();

// Opens a file with the desktop's handler for its type; false with the reason when there is none.
bool openWithDesktop(const QString& file, QString& why);

} // namespace suite::report
