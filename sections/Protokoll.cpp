/*
 * Runs a printed or saved report from the choice of output to the finished file, and prints a
 * section's table of contents through it. Open settles the output record from stored project data,
 * then from a batch's options, a dialog or fixed values; OpenStream starts the stream with that
 * record, the caller prints into it, and Close picks printer or file, finishes it and stores the
 * next page number. The calls must come in that order, since OpenStream refuses until Open has
 * succeeded and Close ends by resetting the object. Batch, told-failure flag and Word writer are
 * process-wide.
 */
#include "sections/Protokoll.h"

#include "base/Diagnostics.h"
#include "base/UserFolders.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/Projdoc.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/report/ViewerStore.h"
#include "suite/runtime/Clock.h"
#include "suite/settings/AtIni.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

#include <ctime>

using namespace suite::report;

namespace {
constexpr auto kUnit = "Protokoll";
constexpr int kNoPrinterMessage = 61830;
constexpr int kNoViewerMessage = 61831;

// Function-local statics like this one are created on first use, so another file's static
// initialiser can call in without depending on initialisation order.
CProtokoll::Batch*& batchSlot()
{
    static CProtokoll::Batch* batch = nullptr;
    return batch;
}
// Lets code deep inside PrintContents say that the user has already seen a message, so that
// PrintSectionContents doesn't show a second one for the same failure.
bool& failureTold()
{
    static bool told = false;
    return told;
}
sections::ContentsWordWriter& wordWriter()
{
    static sections::ContentsWordWriter writer;
    return writer;
}

// A report that goes nowhere else: a folder of its own in the cache, removed after a day at a
// later start.
QString cacheReportFolder()
{
    const QString root = suite::userCacheFolder() + "/reports";
    // What earlier runs left behind and is older than a day goes first.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // The sweep runs on each call, before the new folder is made. It goes by the folder's own
    // modification time: one last changed Monday at 10:00 is removed by a report made Tuesday at
    // 11:00, but not by one made at 09:00. Links are skipped so that nothing outside the cache is
    // deleted through them. If the root doesn't exist yet, the list is empty.
    for (const QFileInfo& old : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (old.lastModified() < dayAgo && !old.isSymLink()) QDir(old.absoluteFilePath()).removeRecursively();
    // The random name keeps reports with the same document name apart, so one still open in a
    // viewer is not overwritten by the next.
    const QString folder = root + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    return folder;
}
} // namespace

CProtokoll::CProtokoll() { Reset(); }

// A stream still open here is thrown away and the user gets the failure message. Call Discard
// first where that message is unwanted.
CProtokoll::~CProtokoll() { Close(false); }

// Only the pointer is kept, and nothing here deletes it. The batch must therefore outlive the
// reports that use it, and null brings back interactive behaviour.
void CProtokoll::SetBatch(Batch* batch) { batchSlot() = batch; }
CProtokoll::Batch* CProtokoll::CurrentBatch() { return batchSlot(); }

// Leaves m_pStream, m_bReady and m_szSubject alone: callers deal with the stream and the ready
// flag themselves, and Open overwrites the subject. m_nOrientation stays -1 unless a paper list
// fills it.
void CProtokoll::Reset()
{
    m_szProject.clear();
    m_szGroup.clear();
    m_szAppText.clear();
    m_Record = OutputRecord();
    m_Record.firstPage = QStringLiteral("1");
    m_Record.copies = 1;
    m_szDocName.clear();
    m_szDocNameCopy.clear();
    m_szShortName.clear();
    m_szShortNameCopy.clear();
    m_szHeaderIni.clear();
    m_szPageStyle.clear();
    m_nOrientation = -1;
}

void CProtokoll::ReportOutputFailed()
{
    platform::MessageRequest r;
    r.id = kFailedMessage;
    r.text = platform::messageText(kFailedMessage);
    r.caption = platform::messageText(kCaption);
    r.icon = platform::MsgIcon::Exclamation;
    platform::ShowRequest(r);
}

// Returns the chosen device, or 0 when the dialog was cancelled. After 0 the object is reset and
// OpenStream fails, so callers must stop there.
int CProtokoll::Open(const QString& outputKind, const QString& group, const QString& project, const QString& application,
                     const QString& document, const QString& shortName, const QString& subject, int flags)
{
    // Has to come first: it ends in Reset and clears m_bReady, which would wipe whatever was set
    // before it.
    Close(false);
    m_bReady = true;
    vwrout_ReadProjectData(group, project, m_Record);
    m_szGroup = group;
    m_szProject = project;
    m_szAppText = application;
    m_szSubject = subject;
    m_szDocName = m_szDocNameCopy = document;
    m_szShortName = m_szShortNameCopy = shortName;

    VwroutHandle dlg = vwrout_Create();
    // Null, not empty, means that there is no paper list. ContentsFormatOf hands over a null
    // string for a section type without an output kind, and the paper query further down is then
    // skipped too.
    if (!outputKind.isNull()) {
        vwrout_EnablePaper(dlg, 1);
        vwrout_SetPaperList(dlg, outputKind, 0, 0);
        vwrout_SetPaper(dlg, m_Record.paper);
    }
    vwrout_SetProjectData(dlg, group, project, application);
    vwrout_SetDocName(dlg, document, shortName);
    vwrout_EnableDevice(dlg, 1, 1);
    vwrout_EnableDevice(dlg, 2, 1);
    vwrout_EnableDevice(dlg, 3, (flags & FlagWord) && sections::HasContentsWordWriter() ? 1 : 0);
    vwrout_EnableDevice(dlg, 4, 0);
    vwrout_EnableFields(dlg, true, true, true, true);
    vwrout_EnableInOneDoc(dlg, 0);
    vwrout_EnableSelection(dlg, true, true);
    vwrout_EnableCollection(dlg, 1, 1);
    vwrout_EnableCollection(dlg, 2, 0);
    // A report without a project cannot be kept in a project's dossier.
    vwrout_EnableCollection(dlg, 3, project.isEmpty() ? 0 : 1);
    // A copy is adjusted for display, so m_Record keeps the stored values until a branch below
    // replaces them. For example, a stored device 3 appears as 2 when no Word writer is
    // registered, and a stored collection 3 appears as 1 when there is no project.
    OutputRecord shown = m_Record;
    shown.inOneDocument = 1;
    if (shown.device == 3 && !dlg->devices[3]) shown.device = 2;
    if (project.isEmpty() && shown.collection == 3) shown.collection = 1;
    vwrout_SetRecord(dlg, shown);

    Batch* batch = CurrentBatch();
    if (batch) {
        // The options stand for the dialog's fields; saved as its OK saves them.
        OutputRecord r = vwrout_GetRecord(dlg);
        // Options that were not given keep the value from the record shown above. Those given are
        // forced into range: 0 copies becomes 1, importance 7 becomes 2.
        if (batch->copies) r.copies = std::max(1, *batch->copies);
        if (batch->importance) r.importance = std::clamp(*batch->importance, 0, 2);
        if (batch->paper) r.paper = *batch->paper;
        if (batch->collection) r.collection = *batch->collection;
        if (batch->firstPage) r.firstPage = *batch->firstPage;
        if (batch->date) {
            // A given date counts only with currentDate off, because OpenStream passes the date on
            // only in that case.
            r.date = *batch->date;
            r.currentDate = 0;
        }
        r.device = batch->device.value_or(2);
        // Comes after the batch's own collection option so that it overrides it: without a project
        // there is no dossier to keep the report in.
        if (project.isEmpty()) r.collection = 1;
        dlg->record = r;
        m_Record = r;
        vwrout_SaveProjectData(group, project, m_Record, MaskDialog);
    } else if (flags & FlagDialog) {
        if (vwrout_DoModal(dlg) != 1) {
            vwrout_Destroy(dlg);
            m_bReady = false;
            Reset();
            return 0;
        }
        m_Record = vwrout_GetRecord(dlg);
        vwrout_SaveProjectData(group, project, m_Record, MaskDialog);
        // The user may have edited the names in the dialog. Only these two change; the Copy
        // members still hold what the caller passed.
        vwrout_GetDocName(dlg, m_szDocName, m_szShortName);
    } else {
        // Without batch or dialog the output is fixed to one copy on device 1 with today's date,
        // and nothing is saved, so the project's stored choices survive.
        m_Record.device = 1;
        m_Record.copies = 1;
        m_Record.importance = 0;
        m_Record.currentDate = 1;
        m_Record.inOneDocument = 0;
        m_Record.spacing = 0;
        m_Record.collection = 1;
        dlg->record.paper = m_Record.paper;
    }
    // Must precede vwrout_Destroy, as the selection is read from the dialog object.
    if (!outputKind.isNull()) vwrout_GetSelectedPaperFromList(dlg, m_szHeaderIni, m_szPageStyle, &m_nOrientation);
    vwrout_Destroy(dlg);
    if (m_Record.collection == 3) Register(1);
    return m_Record.device;
}

void CProtokoll::Register(unsigned importance)
{
    PendingRegistration p;
    p.application = m_szAppText;
    p.document = m_szDocName;
    p.shortName = m_szShortName;
    // The value 1 is a marker for "take the record's importance"; other values count as
    // themselves. With a record importance of 2, Register(1) registers 2 and Register(0) registers
    // 0.
    p.importance = importance == 1 ? m_Record.importance : int(importance);
    vwrapi_SetImportance(m_szGroup, m_szProject, p);
}

bool CProtokoll::OpenStream(const QString& formatFile, const QString& section)
{
    // Opening twice drops the first stream without a message, unlike Close(false).
    if (m_pStream) {
        proto_stream_discard(m_pStream);
        m_pStream = nullptr;
    }
    if (!m_bReady) return false;
    if (m_Record.collection == 3) Register(1);
    m_pStream = proto_stream_open_protokoll(formatFile, section, m_Record.firstPage, m_Record.device == 2, m_szGroup,
                                            m_szProject, m_szAppText, m_szDocName, m_szShortName, m_szSubject);
    if (!m_pStream) return false;
    // The page style is passed only as a pair; if either half is empty, neither variable is set.
    if (!m_szHeaderIni.isEmpty() && !m_szPageStyle.isEmpty()) {
        proto_stream_set_var_str(m_pStream, "HeaderIni", m_szHeaderIni);
        proto_stream_set_var_str(m_pStream, "PageStyle", m_szPageStyle);
    }
    proto_stream_set_print_copy(m_pStream, m_Record.copies);
    proto_stream_set_var_str(m_pStream, "Programm", sections::ApplicationName());
    proto_stream_set_var_str(m_pStream, "Version", QStringLiteral(DOSSIER_VERSION));
    // The date the user typed; the library's own "Datum" is today's.
    if (!m_Record.currentDate) proto_stream_set_var_str(m_pStream, "Datum", m_Record.date);
    return true;
}

// The batch's file wins, then the project's store, then the cache. A store folder that can't be
// created falls through to the cache, so the report is still produced.
QString CProtokoll::OutputFileFor(bool& inStore) const
{
    inStore = false;
    const Batch* batch = CurrentBatch();
    if (batch && !batch->pdfFile.isEmpty()) return QFileInfo(batch->pdfFile).absoluteFilePath();
    if (m_Record.collection == 3) {
        const QString folder = viewerStoreFolder(m_szGroup, m_szProject);
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            inStore = true;
            return folder + '/' + storeFileName(folder, m_szDocName, "pdf");
        }
    }
    return cacheReportFolder() + '/' + storeFileName(QString(), m_szDocName, "pdf");
}

// The silent way out: stream and pending registration go without the failure message that
// Close(false) shows. Afterwards the destructor finds no stream and stays quiet as well.
void CProtokoll::Discard()
{
    if (m_pStream) proto_stream_discard(m_pStream);
    m_pStream = nullptr;
    vwrapi_DropPending();
    m_bReady = false;
    Reset();
}

// With no stream open it only resets and returns true, so true alone doesn't prove that a report
// was written.
bool CProtokoll::Close(bool finish)
{
    bool ok = true;
    if (m_pStream) {
        if (!finish) {
            proto_stream_discard(m_pStream);
            m_pStream = nullptr;
            vwrapi_DropPending();
            ReportOutputFailed();
            ok = false;
        } else {
            platform::WaitCursor wait;
            StreamRequest& request = m_pStream->request();
            request.lineSpacing = lineSpacingOf(m_Record.spacing);
            request.orientation = m_nOrientation;
            bool inStore = false;
            bool noPrinter = false;
            QString printerWhy;
            Batch* batch = CurrentBatch();
            // A batch that names a PDF file gets that file even when device 1 was chosen.
            const bool toPrinter = m_Record.device == 1 && !(batch && !batch->pdfFile.isEmpty());
            if (toPrinter) {
                const QString printer = vwrout_GetPrinter();
                PrinterSink* sink = PrinterSink::instance();
                if (sink && sink->available(printer)) {
                    request.target = Target::Printer;
                    request.printerName = printer;
                } else {
                    // A missing printer is not a failure: the request keeps its target, and the
                    // user is told and shown the resulting file below.
                    noPrinter = true;
                    printerWhy = printer.isEmpty() ? QCoreApplication::translate("Protokoll", "нет принтера") : printer;
                }
            }
            if (request.target == Target::Pdf) request.outputFile = OutputFileFor(inStore);
            // A local copy goes in because the close call may advance it; m_Record and the project
            // data take the new number only on success, so a failed report doesn't use up page
            // numbers.
            QString firstPage = m_Record.firstPage;
            StreamResult result;
            ok = proto_stream_close_protokoll(m_pStream, m_Record.copies, firstPage, &result);
            m_pStream = nullptr;
            if (ok) {
                m_Record.firstPage = firstPage;
                vwrout_SaveProjectData(m_szGroup, m_szProject, m_Record, MaskFirstPage);
                // Kept in the dossier: written there, or (a file of the caller's choice) copied in.
                if (m_Record.collection == 3 && !result.file.isEmpty()) {
                    QString why;
                    // A failed registration is logged but leaves ok true, since the report itself
                    // exists.
                    if (!vwrapi_CommitImportance(m_szGroup, m_szProject, m_szAppText, m_szDocName, result.file, why))
                        qv_message("Viewer registration failed", result.file, why, kUnit, __LINE__);
                }
                vwrapi_DropPending();
                if (batch) {
                    batch->file = result.file;
                    batch->pages = result.pages;
                    batch->nextFirstPage = firstPage;
                    batch->finished = true;
                }
                // In a batch only its view option decides. Otherwise the file opens for device 2,
                // or in place of a print that found no printer.
                const bool show = batch ? batch->view : (m_Record.device == 2 || noPrinter);
                if (noPrinter && !batch)
                    platform::ShowMessage(kNoPrinterMessage, {printerWhy, result.file}, platform::MsgButtons::Ok,
                                          platform::MsgIcon::Exclamation);
                if (show && !result.file.isEmpty()) {
                    QString why;
                    if (!openWithDesktop(result.file, why))
                        platform::ShowMessage(kNoViewerMessage, {why, result.file}, platform::MsgButtons::Ok,
                                              platform::MsgIcon::Exclamation);
                }
            } else {
                vwrapi_DropPending();
                // A cancelled output returns false but brings up no message.
                if (!result.cancelled) ReportOutputFailed();
                if (batch) batch->finished = false;
            }
        }
    }
    m_bReady = false;
    Reset();
    return ok;
}

namespace sections {

// The first matching bit in table order wins: type 0x3 gets the entry for 0x1. With no match,
// format and outputKind are left untouched and the result is false.
bool ContentsFormatOf(int type, QString& format, QString& outputKind)
{
    struct Entry {
        int bit;
        const char* format;
        const char* kind;
    };
    static const Entry table[] = {
        {0x1, "Vt80.Proekt.Inhalt", "Содержание проекта: ВЕЛТРА"},
        {0x2, "Vt70.Proekt.Inhalt", "Vt70.Proekt.Inhalt"},
        {0x4, "Lumen.Proekt.Inhalt", "Содержание проекта: КЭМ"},
        {0x8, "Drafta.Proekt.Inhalt", "Inhalt Drafta"},
        {0x20, "Dokumente.Proekt.Inhalt", "Содержание проекта: Документы"},
        {0x200, "Zizez.Projekt.Inhalt", nullptr},
        {0x400, "Dokumente.Proekt.Inhalt", "Содержание проекта: профили"},
        {0x8000, "Projekt.Info.Inhalt", "Общая информация о проекте"},
    };
    for (const Entry& e : table)
        if (type & e.bit) {
            format = QString::fromUtf8(e.format);
            outputKind = e.kind ? QString::fromUtf8(e.kind) : QString();
            if (!e.kind) qv_message("No output kind for the section type: no paper list", QString::number(type), QString(), kUnit, __LINE__);
            return true;
        }
    qv_message("Invalid Projtype", QString::number(type), QString(), kUnit, __LINE__);
    return false;
}

// Falls back to the decimal number, so an unknown type 0x20 reads "32".
QString SectionTypeName(int type)
{
    QvSectionType info;
    if (qvproj_BGInfoByType(quint32(type), info) && !info.displayName.isEmpty()) return info.displayName;
    return QString::number(type);
}

QString ApplicationName() { return QStringLiteral("DOSSIER"); }

bool PrintBookmark(PROTO_STREAM stream, int type, const QString& group, const QString& project)
{
    const QString kind = type == 0x8000 ? QStringLiteral("Info") : SectionTypeName(type);
    // Group "A", project "P1" and type 0x8000 give "A(P1):Info". The cut at 255 characters takes
    // from the end, so the section kind is lost first.
    const QString text = QStringLiteral("%1(%2):%3").arg(group, project, kind).left(255);
    return proto_stream_set_format(stream, "Bookmark") && proto_stream_print_string(stream, text);
}

void ReportFailureTold() { failureTold() = true; }

void SetContentsWordWriter(ContentsWordWriter writer) { wordWriter() = std::move(writer); }
bool HasContentsWordWriter() { return bool(wordWriter()); }

bool PrintSectionContents(CProjDoc& doc, int flags)
{
    const int type = doc.GetSectionType();
    QString format, kind;
    if (!ContentsFormatOf(type, format, kind)) return false;
    const QString typeName = SectionTypeName(type);
    const QString document = type == 0x8000 ? platform::messageText(89) : platform::messageText(85, {suite::SectionTypes::shownName(typeName)});
    QString subjectFormat, shortName;
    abbox_get_string(type == 0x8000 ? 297 : 296, subjectFormat);
    abbox_get_string(288, shortName);
    const QString subject = platform::fillPlaceholders(subjectFormat, {type == 0x8000 ? document : typeName,
                                                                       doc.m_szProject, doc.m_szGroup});
    CProtokoll p;
    const int device = p.Open(kind, doc.m_szGroup, doc.m_szProject, ApplicationName(), document, shortName, subject, flags);
    if (device == 0) return false;
    if ((flags & CProtokoll::FlagWord) && device == 3 && wordWriter()) {
        // The record must be copied before Discard, which resets it. The Word writer then does the
        // whole job and no stream is opened.
        const suite::report::OutputRecord record = p.m_Record;
        p.Discard();
        return wordWriter()(doc, record);
    }
    if (!p.OpenStream("ds.cfg", format)) return false;
    QvProjectRecord info;
    const bool haveInfo = qvproj_GetProjInfo(doc.m_szGroup, doc.m_szProject, info) != 0;
    proto_stream_set_var_str(p.m_pStream, "ProjBez", haveInfo && !info.title.isEmpty() ? info.title : doc.m_szProject);
    // Covers only the current date; a typed one was already set by OpenStream.
    if (p.m_Record.currentDate) proto_stream_set_var_str(p.m_pStream, "Datum", clock_date(std::time(nullptr), 2));
    proto_stream_set_var_str(p.m_pStream, "ProjBez", doc.m_szProject);
    proto_stream_set_var_str(p.m_pStream, "Gruppe", doc.m_szGroup);
    // Cleared before printing so that a flag left over from an earlier report can't hide this
    // one's failure message.
    failureTold() = false;
    if (!doc.PrintContents(p.m_pStream)) {
        if (!failureTold()) CProtokoll::ReportOutputFailed();
        failureTold() = false;
        p.Discard();
        return false;
    }
    return p.Close(true);
}

} // namespace sections
