#pragma once
// The program's help: the user guide, HTML pages in one folder ("index.html" the start page),
// opened in the desktop's browser. A page is named by its file's base name, optionally with an
// anchor: "calc", "archive#restore". Dialogs and windows carry their page (setHelpPage); F1, the
// help buttons and the "?" command open the page of what the user works in.
#include <QString>
#include <QUrl>
#include <functional>
#include <span>

class QObject;

namespace platform {

// The pages the program names. Every one of them is in the guide (the guide's build checks its
// links, a test checks these names against the built pages).
namespace help {
inline constexpr char kIndex[] = "index";
inline constexpr char kMainWindow[] = "index#window";
inline constexpr char kProjects[] = "projects";
inline constexpr char kProjectCreate[] = "projects#create";
inline constexpr char kProjectInfo[] = "projects#info";
inline constexpr char kBrowser[] = "browser";
inline constexpr char kProjectPage[] = "project-page";
inline constexpr char kCalc[] = "calc";
inline constexpr char kCalcProperties[] = "calc#properties";
inline constexpr char kCalcRename[] = "calc#rename";
inline constexpr char kCalcDuplicate[] = "calc#duplicate";
inline constexpr char kCalcSort[] = "calc#sort";
inline constexpr char kTransfer[] = "positions";
inline constexpr char kTransferTarget[] = "positions#target";
inline constexpr char kTransferOverwrite[] = "positions#overwrite";
inline constexpr char kArchive[] = "archive";
inline constexpr char kArchiveSave[] = "archive#save";
inline constexpr char kArchiveRestore[] = "archive#restore";
inline constexpr char kArchiveMail[] = "archive#mail";
inline constexpr char kCli[] = "cli";
inline constexpr char kSettings[] = "settings";
inline constexpr char kConfiguration[] = "settings#configuration";
inline constexpr char kLocks[] = "projects#locks";
inline constexpr char kSearch[] = "projects#search";
inline constexpr char kPathMap[] = "settings#path-map";
inline constexpr char kConvert[] = "convert";
inline constexpr char kOpenAs[] = "convert#open-as";
inline constexpr char kFem[] = "fem";
inline constexpr char kSektora[] = "sektora";
inline constexpr char kDocuments[] = "documents";
inline constexpr char kDocumentsRename[] = "documents#rename";

std::span<const char* const> allPages();
// The page of a section window by its template's resource id (82 project page, 108 documents,
// 109 calculation section, 4 FEM, 141 Sektora); the guide's start page for a section type it
// does not describe.
QString pageOfSectionTemplate(int resourceId);
} // namespace help

// The folder that "Pfade"/"Hilfe" names. A folder that holds no guide ("index.html") stands for
// the guide shipped with the program.
void setHelpFolder(const QString& folder);
QString helpFolder();
// The guide built with the program: share/dossier/help beside its bin folder.
QString shippedHelpFolder();
bool holdsHelp(const QString& folder);
// The guide in the user's language: under an English interface the folder's "en" sub-folder when
// it holds the guide, else the folder itself (the Russian guide).
QString guideInUserLanguage(const QString& folder);
// The folder pages are opened from: the configured one when it holds the guide, else the shipped
// one, each in the user's language; empty when neither does.
QString effectiveHelpFolder();
// The file URL of a page in the effective folder (the start page for an empty name; under English
// a page the English guide lacks comes from the Russian guide); empty when there is no guide.
QUrl helpPageUrl(const QString& page);

// The page an object carries; helpPageOf looks up the parent chain and gives the nearest.
void setHelpPage(QObject* object, const QString& page);
QString ownHelpPage(const QObject* object);
QString helpPageOf(const QObject* object);

// Opens a URL in the desktop's browser. It returns false with a reason when it knows at once that
// it cannot; a failure it learns of later (the launcher found no browser) it reports through
// `failed`, on the thread that called it.
using HelpOpener = std::function<bool(const QUrl& url, QString* error, std::function<void(QString)> failed)>;
// Empty restores the desktop's opener (xdg-open, or Qt's desktop services without it).
void setHelpOpener(HelpOpener opener);
// Launchers of the desktop's opener that have not ended yet.
int runningHelpLaunchers();

// Opens a page of the guide; a missing guide or a browser that does not start is told to the user
// (messages 72, 73). True when the page was handed to the browser.
bool ShowHelp(const QString& page);
bool ShowHelpFor(const QObject* object);

// The page of what the user works in now (focused dialog, active section window); the widget
// layer provides it. ShowContextHelp opens it (the start page without a source).
void setContextHelpSource(std::function<QString()> source);
bool ShowContextHelp();

} // namespace platform
