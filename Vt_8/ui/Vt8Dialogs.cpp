/*
 * Implements the CVT8Ui interface with real Qt dialogs, each created on the stack for one call and
 * parented to the active window. installVt8Dialogs must run before commands that need a dialog are
 * used.
 */
#include "Vt_8/ui/Vt8Dialogs.h"

#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/ui/ContentDlg.h"
#include "Vt_8/ui/PosProp8Dlg.h"
#include "sections/ui/PosDuplDlg.h"
#include "suite/positions/Naming.h"

#include <QApplication>

namespace {
bool checkName(const QString& name) { return adnam_check_pos_name(name) != 0; }

class CVT8Dialogs : public CVT8Ui {
public:
    bool AskDuplicateName(const QString& name, QString& newName) override
    {
        CPosDuplDlg dialog(name, checkName, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        // Set only on OK; after Cancel the caller's string is unchanged.
        newName = dialog.m_strNewName;
        return true;
    }
    bool EditProperties(CVT8ProjDoc& document, CVT8ProjPos& position) override
    {
        CVT8PosPropDlg dialog(document, position, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }
    bool HasPropertiesDialog() const override { return true; }
    bool EditContents(CVT8ProjDoc& document, QStringList& pagesChanged) override
    {
        CContentDlg dialog(document, QApplication::activeWindow());
        if (!dialog.Open()) return false;
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Read while the dialog still exists, and after Cancel too, because pages may have been
        // saved before it closed.
        pagesChanged = dialog.model().SentPages();
        return ok;
    }
    bool HasContentsEditor() const override { return true; }
};
} // namespace

// Ownership of the object passes to CVT8Ui.
void vt8::ui::installVt8Dialogs() { CVT8Ui::setInstance(std::make_unique<CVT8Dialogs>()); }
