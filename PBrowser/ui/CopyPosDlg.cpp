/*
 * Prepares the tree dialog for picking a target. The title and the OK text are chosen at the first
 * show and not in the constructor, because the caller sets m_bMove in between.
 */
#include "PBrowser/ui/CopyPosDlg.h"

#include "platform/HelpService.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPushButton>

CCopyPosDlg::CCopyPosDlg(quint32 typeMask, QWidget* sourceView, int resource)
    : CProjectBrowser(resource ? resource : 116, sourceView ? sourceView->window() : nullptr,
                      typeMask | ~quint32(QvSubfolderTypes), typeMask),
      m_pSourceView(sourceView)
{
    setWindowTitle(QCoreApplication::translate("CopyPosDlg", "Копировать позиции"));
    platform::setHelpPage(this, platform::help::kTransferTarget);
}

QString CCopyPosDlg::frameTitle(const QWidget* view)
{
    // The search starts at the view itself and climbs through its parents, so the nearest
    // enclosing frame wins. A null view skips the loop.
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (const auto* frame = qobject_cast<const QMdiSubWindow*>(w)) return frame->windowTitle();
    return {};
}

void CCopyPosDlg::OnInitDialog()
{
    CProjectBrowser::OnInitDialog();
    setWindowTitle(platform::messageText(m_bMove ? 33 : 34, {frameTitle(m_pSourceView)}));
    okButton()->setText(platform::messageText(m_bMove ? 35 : 36));
}
