#include "sections/SectionTemplate.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/DocView.h"
#include "sections/Projdoc.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include <QCoreApplication>

namespace {

// The reports keep the unit they had when the application chose the templates itself.
constexpr char kUnit[] = "Dossier";
constexpr int kNoFolderMessage = 25;
// The open-as dialog (resource 124) and the first sentence of its text.
constexpr int kOpenAsDialog = 124;
constexpr char kNoSectionTypeFits[] = QT_TRANSLATE_NOOP("SectionTemplate", "Менеджер проектов не может однозначно определить тип проекта.");

// No template fits: a missing folder is asked for, a folder of no known kind is named.
QObject* OpenUnknownFolder(std::span<CSectionTemplate* const> templates, int type, const QString& folder,
                           const QString& project, const QString& group, CSectionHostFrame* mainFrame,
                           const sections::OpenAsChooser& chooseAs)
{
    // A project that was moved away reads as a folder of no known kind: the user is asked as for
    // a missing section folder, and Retry opens it when it is back.
    while (!fio_ispath(folder)) {
        platform::MessageRequest request;
        request.id = kNoFolderMessage;
        request.text = platform::messageText(kNoFolderMessage, {folder.isEmpty() ? group : folder});
        request.buttons = platform::MsgButtons::RetryCancel;
        request.icon = platform::MsgIcon::Question;
        if (platform::ShowRequest(request) != platform::IdRetry) return nullptr;
    }
    if (type == QvTypeFolder && qvproj_IsProject(folder))
        return sections::OpenWithBestTemplate(templates, QvTypeProject, folder, project, group, mainFrame, chooseAs);
    // The open-as dialog decides when no template fits; the chosen template opens the folder as
    // its section type.
    const QString request = QString("type %1, project %2, group %3").arg(type).arg(project, group);
    CSectionTemplate* chosen = nullptr;
    if (chooseAs) {
        suite::diagnostics::logInfo("OpenProjectSection: no section template fits, the open-as dialog decides", folder,
                                    request, kUnit, __LINE__);
        if (chooseAs(folder, project, group, chosen))
            return chosen ? chosen->OpenSection(QvTypeFolder, folder, project, group) : nullptr;
    }
    qv_message("OpenProjectSection: no section template fits and the open-as dialog is not available", folder,
               request, kUnit, __LINE__);
    platform::ShowMessageText(kOpenAsDialog, QCoreApplication::translate("SectionTemplate", kNoSectionTypeFits) + "\n\n" + folder,
                              platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return nullptr;
}

} // namespace

namespace sections {

QObject* OpenWithBestTemplate(std::span<CSectionTemplate* const> templates, int type, const QString& folder,
                              const QString& project, const QString& group, CSectionHostFrame* mainFrame,
                              const OpenAsChooser& chooseAs)
{
    // A group of a shared file that this machine cannot reach is named with its reason, never
    // looked for in a folder of the same spelling here.
    if (const QString why = suite::groupUnreachable(group); !why.isEmpty()) {
        platform::ShowMessage(61812, {group});
        return nullptr;
    }
    // The first of the equally good templates wins; an open document of that folder ends the search.
    CSectionTemplate* best = nullptr;
    int bestMatch = 0;
    QObject* open = nullptr;
    for (CSectionTemplate* candidate : templates) {
        if (!candidate) continue;
        QObject* document = nullptr;
        int match = candidate->MatchSection(type, folder, document);
        if (match == 5) {
            auto* doc = qobject_cast<CProjDoc*>(document);
            if (!doc || doc->GetSectionType() != type) {
                // The folder is open as another section type: that window closes.
                if (doc) doc->PostCloseFrame();
                match = 0;
                document = nullptr;
            }
        }
        if (match > bestMatch) {
            best = candidate;
            bestMatch = match;
            open = document;
            if (match == 5) break;
        }
    }

    if (open) {
        auto* doc = qobject_cast<CProjDoc*>(open);
        CDocView* view = doc->GetFirstView();
        CProjFrame* frame = view ? view->GetParentFrame() : nullptr;
        if (!view)
            qv_message("Error: Can not find a view for document to activate", folder, QString(), kUnit, __LINE__);
        else if (!frame)
            qv_message("Error: Can not find a frame for document to activate", folder, QString(), kUnit, __LINE__);
        else
            frame->ActivateFrame();
        if (frame && mainFrame) mainFrame->activateWindow();
        return open;
    }

    if (!best) return OpenUnknownFolder(templates, type, folder, project, group, mainFrame, chooseAs);
    return best->OpenSection(type, folder, project, group);
}

} // namespace sections
