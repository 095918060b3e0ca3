#pragma once
// The document of one open project section: it names its section by group, project and folder,
// defines the operations through which the application, the views and the main window talk to
// every section type, and handles the project commands of a section window's "Проект" menu.
#include "sections/CmdTarget.h"
#include "suite/projects/OpenMark.h"
#include "suite/report/ReportStream.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CDocView;
class CProjDocTemplate;
class CProjFrame;
class CProjPos;
class QEvent;


namespace sections {
// At most maxChars characters of text, never cutting a character in two.
QString boundedText(const QString& text, int maxChars);
// Whether two folder paths name the same folder (compared as the file system compares names).
bool sameFolder(const QString& a, const QString& b);
// 0 when a section of that folder, project and group can be opened: the folder's path and every
// name in it fit what the file system takes, and the names are spelt exactly (fio_isExactName);
// else the id of the message that says why (arguments: the folder, the longest path and name).
int refusedSectionAddress(const QString& folder, const QString& project, const QString& group);
void showRefusedSectionAddress(int messageId, const QString& folder);
} // namespace sections

class CProjDoc : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CProjDoc();
    ~CProjDoc() override;

    QString m_szGroup;        // a group's name or the folder that holds the project
    QString m_szProject;      // the project folder's name as the file system spells it
    QString m_szSectionDir;   // the project folder for the project page
    // The cursors of dragging positions onto another section window.
    Qt::CursorShape m_hCopyCursor = Qt::DragCopyCursor;
    Qt::CursorShape m_hMoveCursor = Qt::DragMoveCursor;
    Qt::CursorShape m_hNoDropCursor = Qt::ForbiddenCursor;
    int m_bSendMode = 0;      // an archive of this section is made for sending by e-mail
    bool m_bAutoDelete = true;

    int GetSectionType() const;
    CProjDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    QString GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Views, in the order they were added; the first one's list gives selection and focus.
    const QList<CDocView*>& views() const { return m_viewList; }
    CDocView* GetFirstView() const { return m_viewList.isEmpty() ? nullptr : m_viewList.first(); }
    void AddView(CDocView* view);
    void RemoveView(CDocView* view);
    void UpdateAllViews(CDocView* sender, int hint = 0, CProjPos* position = nullptr);
    // A close request to the window of the first view.
    void PostCloseFrame();

    // ---- operations that the section types replace -----------------------------------------
    virtual void GetFilesOfSelectedPos(QStringList& files);
    // The section's contents list, printed into an open report stream (sections/Protokoll.h,
    // suite/report/ReportStream.h). False when a print failed: the report then ends with message
    // 77 (or with nothing more, after sections::ReportFailureTold()). The base has no list.
    virtual bool PrintContents(PROTO_STREAM stream);
    virtual void OnPositionsChanged(bool modified, bool orderChanged);
    virtual void RefreshPositions(bool save);
    virtual void ReadPositions();
    virtual void SavePositions();
    virtual bool OnOpenDocument(const QString& folder, const QString& project, const QString& group);
    // A notification of another program of the suite; text is the second atom's (empty for 0).
    virtual int OnDossierDDE(int code, const QString& text);
    virtual int UpdateProjectTabs();
    virtual int OnInitMenuItem(QObject* menu, int id);
    virtual int OnFrameCommand(int id);
    virtual int PreTranslateFrameMessage(QObject* receiver, QEvent* event);

    // ---- the framework's operations ----------------------------------------------------------
    virtual bool OnNewDocument();
    virtual bool OnSaveDocument(const QString& path);
    // The windows go, the contents are freed and the document is deleted (when auto-deleting).
    virtual void OnCloseDocument();
    virtual bool SaveModified();
    virtual bool CanCloseFrame(CProjFrame* frame);
    virtual void DeleteContents();

    // The folder of the project that the section belongs to, without a trailing separator.
    virtual QString ProjectFolder() const;

    // The archive of the project, this section or its selected positions: no file name asks for
    // the file and the scope. TRUE when the archive file was written.
    bool SaveArchive(const QString& fileName = QString());
    void OnFileSaveArchive();   // 32908
    void OnFileSendArchive();   // 32910

protected:
    void OnNewProject();
    void OnDeleteProject();
    void OnProjectInfo();
    void OnCopyProject();
    void OnBaseData();
    void OnLocks();   // 33010: the lock view of this project

private:
    friend class CProjDocTemplate;
    // The mark that this section is open here, which a restore or deletion on another
    // workstation respects (suite/projects/OpenMark.h).
    suite::OpenMark m_openMark;
    CProjDocTemplate* m_pDocTemplate = nullptr;
    QList<CDocView*> m_viewList;
    QString m_strTitle;
    bool m_bModified = false;
    bool m_bClosing = false;
};
