/*
 * Lets code that knows only the interfaces CPlacerUi and CSortTypeUi ask the user through real
 * dialogs. Each call builds a dialog on the stack over the window of the given view, runs it and
 * hands the answer back through the return value and reference parameters. The two adapter classes
 * hold no state between calls.
 */
#include "sections/ui/TransferDialogs.h"

#include "PBrowser/ui/CopyPosDlg.h"
#include "sections/DocView.h"
#include "sections/Flprjvw.h"
#include "sections/Placer.h"
#include "sections/ProjFrame.h"
#include "sections/Projview.h"
#include "sections/ui/PosOverriteDlg.h"
#include "sections/ui/SortType.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QWidget>

namespace {

// The section window that shows view (null when it has none).
QWidget* windowOf(const CDocView* view)
{
    // The frame is reached through a cast because its type need not be a widget; without a view or
    // such a frame the active window serves, and if that is null too, the dialog has no parent.
    if (view)
        if (auto* widget = dynamic_cast<QWidget*>(view->GetParentFrame())) return widget;
    return QApplication::activeWindow();
}

class CPlacerDialogs : public CPlacerUi {
public:
    int ChooseTarget(CDocView* sourceView, quint32 typeMask, bool move, int& type, QString& group,
                     QString& project, QString& folder) override
    {
        CCopyPosDlg dialog(typeMask, windowOf(sourceView));
        dialog.m_bMove = move;
        dialog.m_nSectionType = quint32(type);
        dialog.m_szGroup = group;
        dialog.m_szProject = project;
        dialog.m_szFolder = folder;
        // The references carry values both ways: they preset the dialog above and are written back
        // only after Accepted, so a cancelled dialog leaves the caller's target as it was.
        if (dialog.exec() != QDialog::Accepted) return platform::IdCancel;
        type = int(dialog.m_nSectionType);
        group = dialog.m_szGroup;
        project = dialog.m_szProject;
        folder = dialog.m_szFolder;
        return platform::IdOk;
    }
    int AskOverwrite(CDocView* sourceView, const QString& targetTitle, const QString& name) override
    {
        CPosOverriteDlg dialog(targetTitle, name, windowOf(sourceView));
        // The dialog's own result code goes to the caller unchanged, unlike in ChooseTarget, which
        // maps it to IdOk or IdCancel.
        return dialog.exec();
    }
};

class CSortTypeDialog : public CSortTypeUi {
public:
    bool AskSortType(CProjView* parent, bool pageNumberAllowed, int& key, bool& descending) override
    {
        CSortType dialog(pageNumberAllowed, windowOf(parent));
        if (dialog.exec() != QDialog::Accepted) return false;
        key = dialog.m_nKey;
        descending = dialog.m_bDescending;
        return true;
    }
};

} // namespace

namespace sections::ui {
void installTransferDialogs()
{
    // Ownership of each adapter passes to its interface class.
    CPlacerUi::setInstance(std::make_unique<CPlacerDialogs>());
    CSortTypeUi::setInstance(std::make_unique<CSortTypeDialog>());
}
} // namespace sections::ui
