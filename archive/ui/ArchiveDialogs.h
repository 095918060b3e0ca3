#pragma once
// The dialogs of the archive roads: the save dialog with the scope panel (CBackupDlg), the scope
// dialog (CWhatBackupDlg), the restore target dialog (CUnpackToDlg) and the progress dialogs that
// pack in a worker thread (CCompressionProgressDlg and its two kinds). Controls are found by their
// ids through control(id).
#include "archive/ArchiveRoads.h"
#include "archive/ProjectArchive.h"
#include "platform/ui/FileDialogFilters.h"

#include <QDialog>
#include <QFileDialog>
#include <QHash>

#include <atomic>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace archive::ui {

// The control ids of the dialogs.
enum ControlId {
    IdOk = 1,
    IdCancel = 2,
    IdHelp = 9,
    IdProgress = 1017,
    IdScopeWhole = 1052,
    IdScopeSection = 1053,
    IdScopeSelected = 1022,
    IdProject = 1047,
    IdGroup = 1048,
    IdBrowse = 1049,
};

using platform::ui::FileDialogFilters;

class CBackupDlg : public QFileDialog {
    Q_OBJECT
public:
    CBackupDlg(const BackupRequest& request, QWidget* parent);

    int m_nScope = 0;
    int m_nSectionType = 0;
    int m_nSelectedCount = 0;
    QWidget* control(int id) const { return m_controls.value(id); }

    void done(int result) override;   // the scope is read before the dialog goes

private:
    QButtonGroup* m_scope;
    QHash<int, QWidget*> m_controls;
};

class CWhatBackupDlg : public QDialog {
    Q_OBJECT
public:
    CWhatBackupDlg(const BackupRequest& request, QWidget* parent);

    QString m_strSectionName;
    int m_nScope = 0;
    int m_nSectionType = 0;
    int m_nSelectedCount = 0;
    QWidget* control(int id) const { return m_controls.value(id); }

    void done(int result) override;

private:
    QButtonGroup* m_scope;
    QHash<int, QWidget*> m_controls;
};

class CUnpackToDlg : public QDialog {
    Q_OBJECT
public:
    // The browser behind "...": qvproj_Browser's arguments. Tests replace it.
    using Browser = std::function<int(QWidget* parent, quint32 showMask, quint32 offeredKinds, const QString& caption,
                                      QString& group, QString& name, quint32& kind)>;

    CUnpackToDlg(qint32 kind, quint8 wholeFolder, QWidget* parent);

    CUnpackTarget m_target;
    void setBrowser(Browser browser) { m_browser = std::move(browser); }
    QWidget* control(int id) const { return m_controls.value(id); }

    // Shows the dialog with the proposals; TRUE with the choice on OK, both cleared on Cancel.
    bool RunUnpackToDlg(QString& project, QString& group);
    // The fields filled from m_target (what the dialog does when it opens).
    void OnInitDialog();
    void accept() override;

private:
    void FillProjectList();
    void UpdateOk();
    void OnProjectEdited(const QString& text);
    void OnBrowse();

    QComboBox* m_project;
    QLineEdit* m_group;
    QPushButton* m_ok;
    Browser m_browser;
    QString m_lastProjectText;
    QHash<int, QWidget*> m_controls;
};

// Dialog 211: packs a job in a worker thread, shows its progress and can abort it. It ends only
// when the worker has ended; exec() gives 1 packed, 0 failed or aborted, -1 no archive opened.
class CCompressionProgressDlg : public QDialog {
    Q_OBJECT
public:
    CCompressionProgressDlg(const PackJob& job, QWidget* parent);
    ~CCompressionProgressDlg() override;

    virtual double GetTotalSize() const = 0;
    // The position of the bar for a cumulative byte count.
    static int ProgressPosition(qint64 bytes, double total);

    int exec() override;
    void reject() override;   // Escape and "Отменить": abort, the dialog waits for the worker
    QWidget* control(int id) const { return m_controls.value(id); }
    bool workerRunning() const { return m_bRunning; }
    // Completes and closes the archive once the worker has ended: true when it is whole. The
    // destructor does it when nobody did.
    bool CloseArchive();

protected:
    void closeEvent(QCloseEvent* event) override;

    PackJob m_job;

private:
    void OnArchiveProgress();
    void OnArchiveDone(int result);

    FciHandle m_hHandle = 0;
    double m_dTotal = 0;
    QThread* m_pThread = nullptr;
    bool m_bRunning = false;
    std::atomic<qint64> m_nBytes{0};
    std::atomic<bool> m_bProgressQueued{false};
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QHash<int, QWidget*> m_controls;
};

class CCompressDirProgressDlg : public CCompressionProgressDlg {
    Q_OBJECT
public:
    using CCompressionProgressDlg::CCompressionProgressDlg;
    double GetTotalSize() const override;
};

class CCompressSelectedFilesProgressDlg : public CCompressionProgressDlg {
    Q_OBJECT
public:
    using CCompressionProgressDlg::CCompressionProgressDlg;
    double GetTotalSize() const override;
};

// The pack runner of the program: the progress dialog of the job's kind over the main window.
int RunPackDialog(const PackJob& job);

// Installs the dialogs as the archive roads' CArchiveUi and the progress dialogs as pack runner.
void installArchiveDialogs();

} // namespace archive::ui
