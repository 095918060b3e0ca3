/*
 * Opens project sections as documents with windows and keeps the list of the open ones.
 * MatchSection scores how well a request fits; OpenSectionDocument checks the address, makes the
 * document, makes its window, loads the section, and only then titles and shows it. When one of
 * these steps fails, what was made before is taken down and the caller gets null. Template and
 * document point at each other: CreateNewDocument sets both sides of the link, and RemoveDocument
 * or either destructor cuts it.
 */
#include "sections/Prdoctmp.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/DocView.h"
#include "sections/Projdoc.h"
#include "sections/ProjFrame.h"
#include "sections/SectionEntry.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"

namespace {
constexpr char kUnit[] = "Prdoctmp";
constexpr int kFailedToCreateDoc = 61700;
} // namespace

CProjDocTemplate::CProjDocTemplate(int resourceId, int sectionType, DocumentFactory documents, ViewFactory views)
    : m_nSectionType(sectionType), m_nResourceId(resourceId), m_documents(std::move(documents)),
      m_views(std::move(views))
{
}

CProjDocTemplate::~CProjDocTemplate()
{
    // The list is copied and emptied and each back pointer cleared before the delete, so that
    // ~CProjDoc does not call RemoveDocument on a template that is being destroyed.
    const QList<CProjDoc*> open = m_docList;
    m_docList.clear();
    for (CProjDoc* doc : open) {
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

int CProjDocTemplate::MatchSection(int type, const QString& folder, QObject*& document)
{
    document = nullptr;
    // An open document of the same folder beats a match by type, whatever type was asked for: 5
    // here against 4 for the exact type.
    for (CProjDoc* doc : m_docList)
        if (sections::sameFolder(doc->m_szSectionDir, folder)) {
            document = doc;
            return 5;
        }
    // A template without a section type (the archive kinds) opens no folder by type: a request of
    // type 0 is one whose section type is unknown.
    if (m_nSectionType == 0) return 0;
    if (type == m_nSectionType) return 4;
    // Types are bits, so a combined request fits on a shared one: type 6 against a template of
    // type 2 gives 3, because 6 & 2 is not 0.
    if (type & m_nSectionType) return 3;
    return 0;
}

QObject* CProjDocTemplate::OpenSection(int type, const QString& folder, const QString& project,
                                       const QString& group)
{
    return OpenSectionDocument(type, folder, project, group);
}

CProjDoc* CProjDocTemplate::OpenSectionDocument(int type, const QString& folder, const QString& project,
                                                const QString& group)
{
    if (type & QvTypeFolder) type |= m_nSectionType;

    // Tested before the folder is looked for, because a retry cannot cure an address that is too
    // long or inexact.
    if (const int refused = sections::refusedSectionAddress(folder, project, group)) {
        sections::showRefusedSectionAddress(refused, folder);
        return nullptr;
    }
    // Asks again until the folder is found; any answer but Retry gives up while there is no
    // document to clean up yet.
    while (!fio_ispath(folder)) {
        platform::MessageRequest request;
        request.id = 25;
        request.text = platform::messageText(25, {folder});
        request.buttons = platform::MsgButtons::RetryCancel;
        request.icon = platform::MsgIcon::Question;
        if (platform::ShowRequest(request) != platform::IdRetry) return nullptr;
    }

    CProjDoc* doc = CreateNewDocument();
    if (!doc) {
        qv_message("CProjDocTemplate::CreateNewDocument returned NULL", folder, QString(), kUnit, __LINE__);
        platform::ShowMessage(kFailedToCreateDoc);
        return nullptr;
    }

    // With auto-delete off, a close of the document while its window is being made leaves it alive
    // for the failure branch, which deletes it itself.
    const bool autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = false;
    CProjFrame* frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        platform::ShowMessage(kFailedToCreateDoc);
        delete doc;
        return nullptr;
    }

    {
        platform::WaitCursor wait;
        if (!doc->OnOpenDocument(folder, project, group)) {
            qv_message("CDocument::OnOpenDocument returned FALSE", folder, QString(), kUnit, __LINE__);
            // The half-built window goes, and the document with it.
            doc->m_bAutoDelete = false;
            // Destroys the window and takes the document off the list; as auto-delete is off, the
            // delete below is the only one.
            doc->OnCloseDocument();
            delete doc;
            return nullptr;
        }
    }

    // A request with several bits is titled with the one that this template shows: the lookup of a
    // combination of types would fail and leave the window without a title.
    int titleType = type;
    if (m_nSectionType && (type & m_nSectionType)) titleType = (type & QvTypeFolder) | m_nSectionType;
    const QString title = FormatSectionEntry(titleType, project, group, false);
    doc->SetTitle(title);
    if (CSectionHost* host = CSectionHost::instance()) host->AddToRecentFileList(title);

    // Comes last, so that the views fill themselves from a loaded document.
    frame->InitialUpdateFrame(doc, true);
    return doc;
}

CProjDoc* CProjDocTemplate::CreateNewDocument()
{
    if (!m_documents) return nullptr;
    std::unique_ptr<CProjDoc> doc = m_documents();
    if (!doc) return nullptr;
    // From here on the document's destructor takes it off the list, so a caller can drop it with a
    // plain delete.
    doc->m_pDocTemplate = this;
    m_docList.append(doc.get());
    return doc.release();
}

CProjFrame* CProjDocTemplate::CreateNewFrame(CProjDoc* document)
{
    CProjFrameHost* host = CProjFrameHost::instance();
    return host && document ? host->CreateFrame(*document, *this) : nullptr;
}

CDocView* CProjDocTemplate::CreateView(CProjDoc& document)
{
    if (m_views) return m_views(document);
    return new CDocView(&document);
}

void CProjDocTemplate::RemoveDocument(CProjDoc* document)
{
    // The link is cut only for a document that this list held; one of another template keeps its
    // own.
    if (m_docList.removeAll(document) > 0) document->m_pDocTemplate = nullptr;
}

QString CProjDocTemplate::FormatSectionEntry(int type, const QString& project, const QString& group, bool longForm)
{
    return ::FormatSectionEntry(type, QString(), project, group, longForm);
}

int CProjDocTemplate::DispatchNotification(const QString& folder, int code, const QString& text)
{
    CProjFrameHost* host = CProjFrameHost::instance();
    if (!host) return 0;
    for (CProjFrame* frame : host->FramesInWindowOrder()) {
        CProjDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
        // The first match ends the search even when its document answers 0, so two windows of one
        // folder do not both handle a notification.
        if (doc && sections::sameFolder(doc->m_szSectionDir, folder)) return doc->OnDossierDDE(code, text);
    }
    return 0;
}
