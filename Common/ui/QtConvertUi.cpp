/*
 * Puts a conversion's questions and progress on screen with Qt widgets. Opening a progress window
 * replaces one still open, each step advances it and lets events run so that a click on cancel is
 * noticed, and closing deletes it. The cancelled flag outlives the window until the next opening
 * clears it.
 */
#include "Common/ui/QtConvertUi.h"

#include "sections/SectionHost.h"
#include "suite/ui/ProjectDialogs.h"

#include <QCoreApplication>
#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

namespace Common::ui {

CQtConvertUi::CQtConvertUi(QWidget* parent) : m_parent(parent)
{
    // If there is no frame, or its window object is no widget, the parent stays null.
    if (!m_parent)
        if (CSectionHostFrame* frame = CSectionHost::frame()) m_parent = qobject_cast<QWidget*>(frame->windowObject());
}

CQtConvertUi::~CQtConvertUi() { CloseProgress(); }

int CQtConvertUi::NewProject(QString& group, QString& project, quint32 type, const QString& caption,
                             const QString& /*plane*/)
{
    quint32 typeWord = type;
    return qvproj_ProjErzeugen(m_parent, group, project, typeWord, caption);
}

void CQtConvertUi::OpenProgress(const QString& caption, int steps, bool cancellable)
{
    CloseProgress();
    // A negative step count becomes 0; with minimum and maximum both 0, Qt shows a busy bar.
    m_progress = new QProgressDialog(caption, QCoreApplication::translate("QtConvertUi", "Отмена"), 0, qMax(steps, 0), m_parent);
    if (!cancellable) m_progress->setCancelButton(nullptr);
    m_progress->setWindowTitle(QStringLiteral("DOSSIER"));
    m_progress->setWindowModality(Qt::WindowModal);
    // With both switched off, reaching the maximum does not hide the window; it stays until
    // CloseProgress.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(0);
    m_progress->setValue(0);
    m_cancelled = false;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

bool CQtConvertUi::Step()
{
    // Without a window the last answer still holds, so a cancelled run keeps getting false.
    if (!m_progress) return !m_cancelled;
    m_progress->setValue(qMin(m_progress->value() + 1, m_progress->maximum()));
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    m_cancelled = m_cancelled || m_progress->wasCanceled();
    return !m_cancelled;
}

void CQtConvertUi::CloseProgress()
{
    if (!m_progress) return;
    m_progress->close();
    delete m_progress;
    m_progress = nullptr;
}

void CQtConvertUi::Repaint()
{
    if (QWidget* top = m_parent ? m_parent->window() : nullptr) top->repaint();
}

QObject* CQtConvertUi::parentObject() const { return m_parent; }

} // namespace Common::ui
