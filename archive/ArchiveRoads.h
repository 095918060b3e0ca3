#pragma once
// The user's roads to the archive operations: saving a project, section or selection into an
// archive (command 32908), restoring an archive into a project (32909) and sending an archive by
// e-mail (32910). The logic is windowless; it asks through CArchiveUi, which the widget layer
// implements with the file dialogs, the scope dialogs and the target dialog, and tests script.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class CProjDoc;

namespace archive {

// What the scope dialogs are told about the document that is archived.
struct BackupRequest {
    int sectionType = 0;        // 0x8000 for the project page
    int selectedCount = 0;      // names delivered by GetFilesOfSelectedPos
    QString sectionName;        // display name of the section type ("" when unknown)
    QString projectName;        // proposed file name of the save dialog
    QString initialFolder;      // m_strBackupDir
};

// The state of the three scope radio buttons (1052, 1053, 1022) when a scope dialog opens.
struct ScopeButtons {
    int scope = 0;              // m_nScope
    bool sectionEnabled = true; // 1053
    bool selectedEnabled = true;// 1022
    QString sectionText;        // text of 1053; empty keeps the dialog's own
};
// fileDialog: the save dialog (CBackupDlg) names the section in 1053, the OK/Cancel dialog does not.
ScopeButtons ScopeButtonsFor(const BackupRequest& request, bool fileDialog);

// What the roads ask the user beyond message boxes. Without the widget layer every dialog is
// cancelled.
class CArchiveUi {
public:
    virtual ~CArchiveUi() = default;
    // CBackupDlg: true with the chosen path and scope on OK.
    virtual bool BackupFileDialog(const BackupRequest& request, QString& path, int& scope);
    // CWhatBackupDlg: true with the scope on OK.
    virtual bool WhatBackupDialog(const BackupRequest& request, int& scope);
    // The open-file dialog of the restore command (filter 61244): true with an existing file.
    virtual bool OpenArchiveDialog(const QString& initialFolder, QString& path);
    // CUnpackToDlg with the proposals; true with the chosen project and group on OK.
    virtual bool UnpackToDialog(QString& project, QString& group, qint32 kind, quint8 wholeFolder);

    static CArchiveUi& instance();
    // Takes ownership; null restores the one that cancels everything.
    static void setInstance(std::unique_ptr<CArchiveUi> ui);
};

// ---- saving ----------------------------------------------------------------------------------

// The archive road of a section document (the project page included): fileName empty asks for
// the file and the scope, a given fileName asks only for the scope. TRUE when the archive file
// was written.
bool SaveArchive(CProjDoc& document, const QString& fileName);

// Moves a finished temporary archive onto target. When the two lie on different file systems it
// first checks the target's free space (message 61288; Cancel deletes the temporary file). A failed
// move is reported (message 61294) and leaves the temporary file where it is. TRUE when the
// archive is at target.
bool MoveArchiveOnto(const QString& tempFile, const QString& target);
// Free bytes of the file system holding folder for this user; -1 when unknown.
qint64 FreeSpaceOf(const QString& folder);

// ---- restoring -------------------------------------------------------------------------------

// The target dialog's rules (CUnpackToDlg, dialog 206) without its widgets.
class CUnpackTarget {
public:
    QString m_strGroup;
    QString m_strProject;       // as the combo shows it: upper case
    qint32 m_nArchiveKind = 0x8000;
    quint8 m_bWholeFolder = 1;

    // The proposals: the project only when it is an acceptable project name.
    void Propose(const QString& project, const QString& group);
    // The projects of the group for the combo's list, sorted as the combo sorts.
    QStringList ProjectList() const;
    bool OkEnabled() const { return !m_strGroup.isEmpty() && !m_strProject.isEmpty(); }
    // A text typed into the project field: taken (upper case) and true when acceptable.
    bool TypeProject(const QString& text);
    // The browser's choice: a group, or a plain folder that becomes the group field as its path.
    void TakeBrowserChoice(const QString& group, const QString& name, quint32 kind);
    // OK: a folder of a registered group becomes its name, then the target is prepared.
    bool Accept();
};

// The restore road: path empty asks for the file. Returns the document of the restored section
// when one was opened.
QObject* OpenArchive(const QString& path);

// ---- sending ---------------------------------------------------------------------------------

// The folder under the user's cache folder that holds the archives handed to the mail program.
QString MailArchiveRoot();
// Removes mail archives older than maxAgeSeconds (the mail program has read them long ago).
void PurgeOldMailArchives(qint64 maxAgeSeconds = 24 * 3600);
// True when the desktop's mail command (xdg-email) is on PATH.
bool MailAvailable();
// Command 32910: the scope dialog, the archive packed into the cache folder under the project's
// name, and a new mail with it attached. TRUE when the mail program was started.
bool SendArchive(CProjDoc& document);

} // namespace archive
