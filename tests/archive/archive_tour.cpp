// Walks the archive road over the configured suite home with the program's own dialogs:
// archive_tour GROUP PROJECT NEWNAME SHOTS_FOLDER. The save dialog with its scope panel and the
// restore target dialog are saved as pictures; the project is packed through the progress dialog
// and restored into NEWNAME.
#include "archive/ProjectArchive.h"
#include "archive/ui/ArchiveDialogs.h"
#include "platform/ui/QtMessagePresenter.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {
void settleAndGrab(QWidget& widget, const QString& file)
{
    widget.show();
    // No event loop runs here, so twenty rounds with 20 ms of sleep each, at least 0.4 seconds,
    // give layout and painting time to finish before the picture is taken.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    widget.grab().save(file);
    std::printf("saved %s\n", qPrintable(file));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // The program name counts as the first of the five.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: archive_tour GROUP PROJECT NEWNAME SHOTS_FOLDER\n");
        return 2;
    }
    const QString group = args[1], project = args[2], newName = args[3], shots = args[4];
    suite::ensureSuiteHome();
    // The presenter and the dialogs are installed before PackFolder and ExtractArchive are called,
    // so that these run with the real dialogs.
    platform::installQtMessagePresenter();
    archive::ui::installArchiveDialogs();
    QString folder;
    qvproj_GetProjectDir(group, project, QvTypeProject, folder);
    // The archive lives only here and goes when main returns; the pictures and the restored
    // project remain.
    QTemporaryDir out;

    archive::BackupRequest request;
    request.sectionType = QvTypeCalc;
    request.sectionName = "Статика";
    request.selectedCount = 2;
    request.projectName = project;
    request.initialFolder = out.path();
    // This dialog is only shown for its picture. Nothing is read back from it: the archive path
    // and the scope of the packing are set separately below.
    archive::ui::CBackupDlg save(request, nullptr);
    save.resize(760, 520);
    settleAndGrab(save, shots + "/archive-save-dialog.png");
    save.hide();

    const QString archivePath = out.filePath(project + ".dsp");
    if (!archive::PackFolder(folder, archivePath, archive::KindWholeProject)) return 1;
    std::printf("packed %s: %lld bytes\n", qPrintable(archivePath), QFileInfo(archivePath).size());

    archive::ui::CUnpackToDlg target(archive::KindWholeProject, 1, nullptr);
    // The proposal goes in before OnInitDialog is called. The name is the archive's without its
    // last extension, so "A.B.dsp" proposes "A.B".
    target.m_target.Propose(QFileInfo(archivePath).completeBaseName(), group);
    target.OnInitDialog();
    auto* combo = qobject_cast<QComboBox*>(target.control(archive::ui::IdProject));
    combo->lineEdit()->setText(newName.toUpper());
    // QLineEdit emits textEdited only for typing, not for setText, so the signal is sent by hand
    // to let the dialog react as it would to a user.
    Q_EMIT combo->lineEdit()->textEdited(newName.toUpper());
    settleAndGrab(target, shots + "/archive-restore-target.png");
    // Called directly, as exec() is never run; the result then tells whether the dialog took the
    // name. If it did not, the tour ends with 1 before anything is extracted.
    target.accept();
    if (target.result() != QDialog::Accepted) return 1;
    // Group and project are taken from the dialog and not from the arguments, so the restore uses
    // what the dialog settled on.
    if (!archive::ExtractArchive(target.m_target.m_strGroup, target.m_target.m_strProject, archivePath,
                                 archive::KindWholeProject))
        return 1;
    QString restored;
    qvproj_GetProjectDir(target.m_target.m_strGroup, target.m_target.m_strProject, QvTypeProject, restored);
    int files = 0;
    // hasNext() guards each next(), so an empty folder gives 0. Hidden files are not counted, as
    // the filter does not ask for them.
    for (QDirIterator it(restored, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++files;
    std::printf("restored into %s: %d files\n", qPrintable(restored), files);
    return 0;
}
