#pragma once
// The documents section (section type 32): every file of the section folder is one position,
// shown with the title and author that the file keeps about itself and its date. A position's
// name is always its whole file name. Documents open with the program of their type
// (sections/Dsshell), are renamed, copied, moved and deleted as single files, and the list follows
// the folder by itself (sections/FolderWatcher).
#include "sections/Dirprjdc.h"
#include "sections/FolderWatcher.h"
#include "suite/runtime/SummaryInfo.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

class CWordProjDoc;

class CWordProjPos : public CDirProjPos {
public:
    QString m_szTitle;
    QString m_szAuthor;
    QString m_szDate;              // made once, when first asked for
    bool m_bSummaryPending = true;
    qint64 m_nSize = -1;

    // Reads title and author on the first demand (from the document's cache when the file did
    // not change since).
    void EnsureSummary();
    const QString& DateText();
};

class CWordProjDoc : public CDirProjDoc {
    Q_OBJECT
public:
    static constexpr int kSectionType = 32;
    static constexpr int kNewDocument = 32860;
    static constexpr int kNewDocumentButton = 32848;
    static constexpr int kOpenDocument = 32861;
    static constexpr int kOpenDocumentButton = 32849;
    static constexpr int kDocumentTypes = 32958;
    // The hint of UpdateAllViews that makes a position's row the only selected one.
    static constexpr int kHintSelectPosition = 32;

    CWordProjDoc();
    ~CWordProjDoc() override;

    // Whether the listing shows a file of the section folder (the window state file, word
    // processors' owner and lock files, backups, our temporary files and the project lock are
    // left out).
    static bool IsListedFile(const QString& name);

    bool OnOpenDocument(const QString& folder, const QString& project, const QString& group) override;
    void OnCloseDocument() override;
    void ReadPositions() override;
    void SavePositions() override {}
    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override;
    bool IsPositionFree(CProjPos* position) override;
    void DeletePosition(CProjPos* position) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;
    int CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder) override;
    QStringList PositionFiles(const QString& folder, const QString& name) const override;
    void GetFilesOfSelectedPos(QStringList& files) override;
    bool PrintContents(PROTO_STREAM stream) override;
    int MaxNameChars() const override;
    // Files dropped from the file manager are copied in under their names; a name that is taken
    // is never replaced (message 41 names the file). The copies are selected afterwards.
    bool CanTakeFiles() const override { return true; }
    void TakeFiles(const QStringList& paths) override;

    // 32861: the focused document opens in its program.
    void OpenDocument();
    // 32860: a new document through the wizard, with the watcher held meanwhile.
    void NewDocument();
    // 32817 and the watcher: the list read again; selection, focus and the view's place are
    // kept by file name.
    void RefreshKeepingPlace();

    // Every summary still to be read, read now on the worker pool (printing, sorting by title,
    // the command line: whoever needs them all).
    void ReadAllSummaries();

    sections::FolderWatcher& Watcher() { return m_watcher; }
    // A section on a network mount reads summaries on the worker pool: the row repaints when its
    // texts arrive, and a slow server never holds up the window.
    bool ReadsSummariesInBackground() const { return m_bBackgroundSummaries; }
    // Test hook: every section opened afterwards reads as on a network mount.
    static void setBackgroundSummariesForTests(bool on);
    // The cached summary of a file, read again when its time or size changed.
    const suite::DocumentSummary& SummaryOf(const QString& fileName, qint64 mtimeMs, qint64 size);

    // The new-document wizard (installed by the widget layer): makes a document in the
    // document's section folder; true with its file name when one was made.
    using NewDocumentWizard = std::function<bool(CWordProjDoc& document, QString& fileName)>;
    static void setNewDocumentWizard(NewDocumentWizard wizard);
    static bool hasNewDocumentWizard();
    // The document types sheet (modal).
    using DocumentTypesSheet = std::function<void(CWordProjDoc& document)>;
    static void setDocumentTypesSheet(DocumentTypesSheet sheet);

protected:
    void RefreshList() override { RefreshKeepingPlace(); }

private:
    friend class CWordProjPos;
    // Reads the summary of pos's file on the worker pool (once per file at a time).
    void QueueSummary(CWordProjPos* pos);
    void OnDeleteProjectCommand();
    void StartWatcher();

    struct CachedSummary {
        qint64 mtimeMs = 0;
        qint64 size = -1;
        suite::DocumentSummary summary;
    };
    sections::FolderWatcher m_watcher;
    QHash<QString, CachedSummary> m_summaries;
    QSet<QString> m_queuedSummaries;
    bool m_bBackgroundSummaries = false;
};

namespace winword {
// The sample content of a documents section for `dossier-cli demo`: a .docx and an .odt with
// title and author, a text without summary, a name over 79 characters, and an owner file and a
// backup that the list hides. Files there already are kept.
bool FillDemoDocuments(const QString& folder, int projectIndex, QString& error);
} // namespace winword
