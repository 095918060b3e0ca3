#pragma once
// Every printed report goes through CProtokoll: the output dialog (suite/report/OutputSettings.h)
// chooses device, copies, paper and numbering, the report stream (suite/report/ReportStream.h)
// lays the report out, and a finished report is kept in the project's dossier when the user
// chose so (suite/report/ViewerStore.h).
//
//   CProtokoll p;
//   if (!p.Open(kind, group, project, application, document, shortName, subject, flags)) return;
//   if (!p.OpenStream("ds.cfg", "Vt80.Proekt.Inhalt")) return;
//   ... proto_stream_* calls on p.m_pStream ...
//   p.Close(true);       // false: message 77 unless the user cancelled
//
// A section prints its contents list through its document's PrintContents (sections/Projdoc.h),
// which PrintSectionContents calls with an open stream.
#include "suite/report/OutputSettings.h"
#include "suite/report/ReportStream.h"

#include <QString>
#include <functional>
#include <optional>

class CProjDoc;

class CProtokoll {
public:
    enum Flags { FlagDialog = 2, FlagWord = 4 };
    static constexpr int kFailedMessage = 77;
    static constexpr int kCaption = 76;

    CProtokoll();
    ~CProtokoll();
    CProtokoll(const CProtokoll&) = delete;
    CProtokoll& operator=(const CProtokoll&) = delete;

    // The chosen device, or 0 when the dialog was cancelled.
    int Open(const QString& outputKind, const QString& group, const QString& project, const QString& application,
             const QString& document, const QString& shortName, const QString& subject, int flags);
    bool OpenStream(const QString& formatFile, const QString& section);
    // Finishes the report: writes, prints or shows it. False when it could not (message 77 once,
    // nothing saved, nothing registered) or was cancelled (nothing left behind, no message).
    bool Close(bool finish);
    // Ends the report without output and without a message (the caller told the user already).
    void Discard();
    static void ReportOutputFailed();

    PROTO_STREAM m_pStream = nullptr;
    bool m_bReady = false;
    QString m_szProject, m_szGroup, m_szAppText, m_szSubject;
    QString m_szDocName, m_szDocNameCopy, m_szShortName, m_szShortNameCopy;
    QString m_szHeaderIni, m_szPageStyle;
    int m_nOrientation = -1;
    suite::report::OutputRecord m_Record;

    // ---- reports without a dialog (dossier-cli) ---------------------------------------------------
    // The dialog's fields as options: what is given replaces the stored record, and is saved as
    // the dialog's OK saves it; pdfFile writes the PDF there (else the viewer store or the cache).
    struct Batch {
        std::optional<int> copies, importance, paper, collection, device;
        std::optional<QString> firstPage, date;
        QString pdfFile;
        bool view = false;       // open the finished PDF with the desktop's viewer
        // filled by Close
        QString file;
        int pages = 0;
        QString nextFirstPage;
        bool finished = false;
    };
    static void SetBatch(Batch* batch);   // null: the dialog road
    static Batch* CurrentBatch();

private:
    void Reset();
    QString OutputFileFor(bool& inStore) const;
    void Register(unsigned device);
    QString m_szPendingStore;
};

namespace sections {

// The contents format and output kind of a section type (the type's bits in a fixed order);
// false for a type outside the table.
bool ContentsFormatOf(int sectionType, QString& format, QString& outputKind);
QString SectionTypeName(int sectionType);
QString ApplicationName();

// "Bookmark": "group(project):kind" with kind "Info" for the project, else the type's name.
bool PrintBookmark(PROTO_STREAM stream, int sectionType, const QString& group, const QString& project);

// A section writer that told the user about its failure itself calls this, so that no second
// message follows.
void ReportFailureTold();

// 32954 of every section (flags 2) and the calculation section's report after the contents
// editor (flags 6). True when a report was made.
bool PrintSectionContents(CProjDoc& document, int flags = CProtokoll::FlagDialog);

// The document output of the calculation contents (device 3), installed by the section that
// writes it; without one the device is not offered.
using ContentsWordWriter = std::function<bool(CProjDoc& document, const suite::report::OutputRecord& record)>;
void SetContentsWordWriter(ContentsWordWriter writer);
bool HasContentsWordWriter();

} // namespace sections
