#pragma once
// "Блокировки": every lock of the project (or of all projects of its group) with its holder,
// age and state, sortable by each column and read again every two seconds while the dialog is
// open (in a worker: a slow file server does not hold the window). "Снять блокировку" releases
// the selected lock by the rules of suite/positions/LockView.h: a live lock of this host never
// (the line under the list says who holds it), a stale one after one question, one held
// elsewhere after the warning that names host, user and age.
#include "suite/positions/LockView.h"

#include <QDialog>
#include <QFutureWatcher>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace suite::ui {

class LockDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { ColWhat, ColKind, ColUser, ColHost, ColProcess, ColSince, ColAge, ColState, ColumnCount };

    LockDialog(const QString& group, const QString& project, QWidget* parent = nullptr);
    ~LockDialog() override;

    QTreeWidget* list() const { return m_list; }
    QPushButton* releaseButton() const { return m_release; }
    QCheckBox* wholeGroupBox() const { return m_wholeGroup; }
    QLabel* detailLabel() const { return m_detail; }
    // The lock of a row as last read.
    const LockEntry* lockAt(int row) const;
    // Reads the locks again now, on this thread (a reading under way is waited for first).
    void refreshNow();
    // Releases the selected lock after the question its rule asks.
    void releaseSelected();

    static QString stateText(LockState state, bool ours);
    static QString kindText(LockKind kind);

Q_SIGNALS:
    void refreshed();

private:
    void startRefresh();
    void showLocks(const QList<LockEntry>& locks, const QString& error);
    void updateDetail();

    QString m_group;
    QString m_project;
    QTreeWidget* m_list = nullptr;
    QLabel* m_scope = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_release = nullptr;
    QCheckBox* m_wholeGroup = nullptr;
    QTimer* m_timer = nullptr;
    QList<LockEntry> m_locks;   // by the rows' index data
    struct Reading {
        QList<LockEntry> locks;
        QString error;
    };
    QFutureWatcher<Reading> m_reading;
    bool m_again = false;   // a refresh was asked for while one ran
};

// Makes suite::showLockView show this dialog (modal over the given window).
void installQtLockDialog();

} // namespace suite::ui
