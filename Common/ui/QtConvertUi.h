#pragma once
// What a conversion asks in the program: the suite's new-project dialog, progress windows with a
// cancel button, the wait window, the main window repainted.
#include "Common/Convert.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace Common::ui {

class CQtConvertUi : public convert::CConvertUi {
public:
    // parent: the window the dialogs stand over (the main window when null).
    explicit CQtConvertUi(QWidget* parent = nullptr);
    ~CQtConvertUi() override;

    int NewProject(QString& group, QString& project, quint32 type, const QString& caption,
                   const QString& plane) override;
    void OpenProgress(const QString& caption, int steps, bool cancellable) override;
    bool Step() override;
    void CloseProgress() override;
    void Repaint() override;
    QObject* parentObject() const override;

private:
    QPointer<QWidget> m_parent;
    QProgressDialog* m_progress = nullptr;
    bool m_cancelled = false;
};

} // namespace Common::ui
