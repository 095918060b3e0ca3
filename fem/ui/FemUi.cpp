/*
 * Puts the questions of the finite-element code to the user in Qt dialogs: a new name, a copy
 * target, and what to delete. Out-parameters are written only after the user accepts, so a
 * cancelled dialog leaves the caller's values as they were. Copy progress is a sequence of calls
 * that share the window, timer and total kept in the object: open, report the bytes copied so far,
 * close.
 */
#include "fem/ui/FemUi.h"

#include "PBrowser/ui/CopyFemPosDlg.h"
#include "fem/Femdoc.h"
#include "fem/ui/Fmdeldlg.h"
#include "platform/MessageService.h"
#include "sections/DocView.h"
#include "sections/ProjFrame.h"
#include "sections/ui/PosDuplDlg.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

namespace {
// Finds a dialog's parent: the view's frame, or the active window when the object is no CDocView
// or its frame is no widget. The result can be null.
QWidget* windowOf(QObject* view)
{
    if (auto* docView = qobject_cast<CDocView*>(view))
        if (auto* widget = dynamic_cast<QWidget*>(docView->GetParentFrame())) return widget;
    return QApplication::activeWindow();
}

// A model name: one file name, without a dot (the listing would read another name back).
bool checkModelName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The name is tested with its extension, so "beam" is checked as "beam.ds"; outer spaces are
    // ignored.
    return !trimmed.isEmpty() && !trimmed.contains('.') && fio_test_filename(trimmed + ".ds") == 0;
}

class CFemDialogs : public CFemUi {
public:
    bool AskDuplicateName(const QString& name, QString& newName) override
    {
        CPosDuplDlg dialog(name, checkModelName, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        newName = dialog.m_strNewName;
        return true;
    }
    int ChooseCopyTarget(QObject* sourceView, quint32 typeMask, bool move, bool browse, int& type, QString& group,
                         QString& project, QString& folder, bool& all) override
    {
        CCopyFemPosDlg dialog(typeMask, browse, windowOf(sourceView));
        dialog.m_bMove = move;
        dialog.m_nSectionType = quint32(type);
        dialog.m_szGroup = group;
        dialog.m_szProject = project;
        dialog.m_szFolder = folder;
        if (dialog.exec() != QDialog::Accepted) return platform::IdCancel;
        type = int(dialog.m_nSectionType);
        group = dialog.m_szGroup;
        project = dialog.m_szProject;
        folder = dialog.m_szFolder;
        all = dialog.m_nScope == CCopyFemPosDlg::ScopeAll;
        return platform::IdOk;
    }
    void OpenCopyProgress(QObject* sourceView, const QString& model, qint64 total) override
    {
        // At least 1, because CopyProgress divides by it and a model may have no bytes.
        m_total = qMax<qint64>(1, total);
        m_progress = new QProgressDialog(QCoreApplication::translate("FemUi", "Копирование модели %1 с результатами...").arg(model),
                                         QCoreApplication::translate("FemUi", "Отмена"), 0, 1000, windowOf(sourceView));
        m_progress->setWindowTitle(QCoreApplication::translate("FemUi", "Копирование"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setMinimumDuration(500);
        // Otherwise the dialog would reset and hide itself on reaching 1000, before
        // CloseCopyProgress is called.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setValue(0);
        m_timer.start();
    }
    bool CopyProgress(qint64 bytes) override
    {
        if (!m_progress) return true;
        // A few times a second: the copy runs on this thread.
        if (m_timer.elapsed() >= 100) {
            m_timer.restart();
            // Scaled to the dialog's 0 to 1000: 500 bytes of 2000 give 250. A copy larger than
            // announced stays at 1000.
            m_progress->setValue(int(qMin<qint64>(1000, bytes * 1000 / m_total)));
            // Handling events here lets a click on Cancel arrive while the copy holds the thread.
            QCoreApplication::processEvents();
        }
        return !m_progress->wasCanceled();
    }
    // Deleting the dialog clears the QPointer, so a second close does nothing and a late
    // CopyProgress answers true.
    void CloseCopyProgress() override { delete m_progress.data(); }

    int AskDelete(QObject* sourceView, const QString& title, const QString& documentTitle) override
    {
        CFemDelDialod dialog(title, documentTitle, windowOf(sourceView));
        const int result = dialog.exec();
        // Cancel and Esc end with Rejected, which is turned into the platform's code; the dialog's
        // own two codes pass unchanged.
        return result == QDialog::Rejected ? int(platform::IdCancel) : result;
    }

private:
    QPointer<QProgressDialog> m_progress;
    QElapsedTimer m_timer;
    qint64 m_total = 1;
};
} // namespace

void fem::ui::installFemDialogs() { CFemUi::setInstance(std::make_unique<CFemDialogs>()); }
