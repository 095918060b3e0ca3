/*
 * Turns a page name such as "calc#rename" into the address of a local HTML file and hands it to a
 * browser. ShowHelpFor and ShowContextHelp only find the name; both end in ShowHelp, which
 * resolves it through helpPageUrl and calls the installed opener or, without one, openWithDesktop.
 * The folder, the opener and the context source are shared by the whole process behind one mutex.
 * The two callbacks are copied under that lock and called after its release. A failure seen at
 * once and one seen later reach the user through the same message.
 */
#include "platform/HelpService.h"

#include "platform/MessageService.h"
#include "platform/Translations.h"
#include "base/Diagnostics.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QVariant>

namespace platform {
namespace {

constexpr char kUnit[] = "Help";
constexpr char kPageProperty[] = "dossierHelpPage";
constexpr char kStartFile[] = "index.html";

// The mutex guards the three other members; each function below that reads or replaces one locks
// it first.
struct HelpState {
    QMutex mutex;
    QString folder;
    HelpOpener opener;
    std::function<QString()> contextSource;
};

HelpState& state()
{
    static HelpState s;
    return s;
}

// Launchers that still run (xdg-open waits for the browser it starts when no desktop
// environment hands the page on). Never destroyed while running, since destroying a QProcess
// kills it, and the browser should outlive the program; reachable, so no leak is reported.
QSet<QProcess*>& runningLaunchers()
{
    static auto* running = new QSet<QProcess*>;
    return *running;
}

// True means only that the launch was begun. With a launcher, the outcome arrives later through
// the process's signals, so failed may run long after this function returned.
bool openWithDesktop(const QUrl& url, QString* error, std::function<void(QString)> failed)
{
    const QString launcher = QStandardPaths::findExecutable("xdg-open");
    if (launcher.isEmpty()) {
        // Qt's desktop services know a few browsers of their own.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QDesktopServices::openUrl(url)) return true;
        if (error) *error = "no program opens web pages here (xdg-open is not installed)";
        return false;
    }
    // xdg-open tells whether a browser took the page only by its exit code: watch it, so that a
    // desktop without a browser gives a message, not silence.
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // The launcher's error output is merged in, so that readAll below can quote its own reason.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    runningLaunchers().insert(process);
    // Runs inside a signal of the process, hence deleteLater and not delete.
    const auto done = [process] {
        runningLaunchers().remove(process);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [process, failed, done](int code, QProcess::ExitStatus status) {
        // The launcher's own words are preferred; a silent exit with 3 gives "xdg-open ended with
        // code 3".
        if (status != QProcess::NormalExit || code != 0) {
            const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
            failed(said.isEmpty() ? QString("xdg-open ended with code %1").arg(code) : said);
        }
        done();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed, done](QProcess::ProcessError why) {
        // After any other error, such as a crash, finished follows and reports it; acting here too
        // would tell the user twice.
        if (why != QProcess::FailedToStart) return;
        failed(process->errorString());
        done();
    });
    process->start();
    return true;
}

// Cuts at the first '#': "archive#restore" gives "archive" and the anchor "restore". An empty
// name, also in "#restore", becomes the index page.
QString splitPage(const QString& page, QString* anchor)
{
    const QString name = page.section('#', 0, 0).trimmed();
    if (anchor) *anchor = page.section('#', 1).trimmed();
    return name.isEmpty() ? QString(help::kIndex) : name;
}

} // namespace

namespace help {

std::span<const char* const> allPages()
{
    // Static, so the returned span stays valid after the call.
    static const char* const pages[] = {
        kIndex,          kMainWindow,        kProjects,     kProjectCreate, kProjectInfo,    kBrowser,
        kProjectPage,    kCalc,              kCalcProperties, kCalcRename,  kCalcDuplicate,  kCalcSort,
        kTransfer,       kTransferTarget,    kTransferOverwrite, kArchive,  kArchiveSave,    kArchiveRestore,
        kArchiveMail,    kCli,               kSettings,     kConfiguration, kLocks,          kPathMap,
        kConvert,        kOpenAs,            kFem,          kSektora,       kSearch,
        kDocuments,      kDocumentsRename,
    };
    return pages;
}

QString pageOfSectionTemplate(int resourceId)
{
    switch (resourceId) {
    case 82:
        return kProjectPage;
    case 109:
        return kCalc;
    case 4:
        return kFem;
    case 108:
        return kDocuments;
    case 141:
        return kSektora;
    default:
        // An unknown id gets the start page's "window" anchor.
        return kMainWindow;
    }
}

} // namespace help

void setHelpFolder(const QString& folder)
{
    QMutexLocker lock(&state().mutex);
    state().folder = folder.trimmed();
}

QString helpFolder()
{
    QMutexLocker lock(&state().mutex);
    return state().folder;
}

QString shippedHelpFolder()
{
    // The path is built from the program's place: /opt/x/bin gives /opt/x/share/dossier/help.
    // Without an application object that place is unknown and the result is empty.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (programFolder.isEmpty()) return QString();
    return QDir::cleanPath(programFolder + "/../share/dossier/help");
}

bool holdsHelp(const QString& folder)
{
    // The empty check matters: QDir takes an empty path as the current folder, where a chance
    // index.html would pass for the guide.
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(kStartFile)).isFile();
}

QString guideInUserLanguage(const QString& folder)
{
    if (uiLanguage() != UiLanguage::English || folder.isEmpty()) return folder;
    const QString english = QDir(folder).filePath(QStringLiteral("en"));
    return holdsHelp(english) ? english : folder;
}

QString effectiveHelpFolder()
{
    const QString configured = helpFolder();
    // Made absolute, because a configured folder may be relative and a file address needs the full
    // path.
    if (holdsHelp(configured)) return guideInUserLanguage(QDir::cleanPath(QDir(configured).absolutePath()));
    const QString shipped = shippedHelpFolder();
    return holdsHelp(shipped) ? guideInUserLanguage(shipped) : QString();
}

QUrl helpPageUrl(const QString& page)
{
    const QString folder = effectiveHelpFolder();
    if (folder.isEmpty()) return QUrl();
    QString anchor;
    const QString name = splitPage(page, &anchor);
    QDir dir(folder);
    // A page the English guide does not have yet is opened from the Russian guide above it.
    if (!QFileInfo(dir.filePath(name + ".html")).isFile() && uiLanguage() == UiLanguage::English
        && dir.dirName() == u"en" && QFileInfo(QDir(folder + "/..").filePath(name + ".html")).isFile())
        dir.setPath(QDir::cleanPath(folder + "/.."));
    // A page of its own for an anchor: launchers drop the anchor of a file address.
    if (!anchor.isEmpty()) {
        // "calc#rename" looks for topics/calc.rename.html first; without that file the whole
        // calc.html is opened and the anchor is dropped.
        const QString topic = dir.filePath(QString("topics/%1.%2.html").arg(name, anchor));
        if (QFileInfo(topic).isFile()) return QUrl::fromLocalFile(topic);
    }
    const QString file = dir.filePath(name + ".html");
    // The start page exists in this case: the effective folder was accepted for holding it, and
    // dir moves to the parent only when the page was found there.
    return QUrl::fromLocalFile(QFileInfo(file).isFile() ? file : dir.filePath(kStartFile));
}

void setHelpPage(QObject* object, const QString& page)
{
    if (object) object->setProperty(kPageProperty, page);
}

QString ownHelpPage(const QObject* object)
{
    return object ? object->property(kPageProperty).toString() : QString();
}

QString helpPageOf(const QObject* object)
{
    // The nearest object with a page wins; an empty page does not stop the climb, so a child
    // without one inherits its window's.
    for (const QObject* o = object; o; o = o->parent())
        if (const QString page = ownHelpPage(o); !page.isEmpty()) return page;
    return QString();
}

void setHelpOpener(HelpOpener opener)
{
    QMutexLocker lock(&state().mutex);
    state().opener = std::move(opener);
}

// Counts the launchers started by openWithDesktop; an installed opener's own processes are not
// among them.
int runningHelpLaunchers() { return int(runningLaunchers().size()); }

bool ShowHelp(const QString& page)
{
    const QUrl url = helpPageUrl(page);
    if (url.isEmpty()) {
        const QString expected = QDir(shippedHelpFolder()).filePath(kStartFile);
        qv_message("The user guide is missing", helpFolder(), expected, kUnit, __LINE__);
        ShowMessage(72, {shippedHelpFolder()}, MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    // Called on a copy without the lock: the mutex is not recursive, and an opener that called
    // setHelpOpener while it was held would block forever.
    HelpOpener opener;
    {
        QMutexLocker lock(&state().mutex);
        opener = state().opener;
    }
    const QString shown = url.toLocalFile();
    // Captures the file name by value, since a launcher may report after ShowHelp has returned.
    // The reason goes to the log, the user's message names the file.
    const auto failed = [shown](const QString& why) {
        qv_message("The help page could not be opened", shown, why, kUnit, __LINE__);
        ShowMessage(73, {shown}, MsgButtons::Ok, MsgIcon::Exclamation);
    };
    QString error;
    const bool handed = opener ? opener(url, &error, failed) : openWithDesktop(url, &error, failed);
    // An opener that returns false leaves the reporting to this line; if it called failed as well,
    // the message would come twice.
    if (!handed) failed(error);
    return handed;
}

bool ShowHelpFor(const QObject* object) { return ShowHelp(helpPageOf(object)); }

void setContextHelpSource(std::function<QString()> source)
{
    QMutexLocker lock(&state().mutex);
    state().contextSource = std::move(source);
}

bool ShowContextHelp()
{
    std::function<QString()> source;
    {
        QMutexLocker lock(&state().mutex);
        source = state().contextSource;
    }
    // The source also runs outside the lock. An empty name from it opens the start page.
    return ShowHelp(source ? source() : QString());
}

} // namespace platform
