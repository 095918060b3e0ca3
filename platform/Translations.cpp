// The translators live as long as the process: QCoreApplication keeps only pointers to them.
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <atomic>

namespace platform {
namespace {
std::atomic<UiLanguage> g_language{UiLanguage::Russian};
} // namespace

QString translationsFolder()
{
    if (const QString folder = qEnvironmentVariable("DOSSIER_TRANSLATIONS"); !folder.isEmpty()) return folder;
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (programFolder.isEmpty()) return QString();
    return QDir::cleanPath(programFolder + "/../share/dossier/translations");
}

UiLanguage installTranslations(QtOwnTexts qtTexts) { return installTranslations(QLocale::system().uiLanguages(), qtTexts); }

UiLanguage installTranslations(const QStringList& uiLanguages, QtOwnTexts qtTexts)
{
    if (!QCoreApplication::instance()) return g_language;
    // The first language of the user's list that is English or Russian decides; the program's
    // own language Russian answers every other list.
    UiLanguage language = UiLanguage::Russian;
    for (const QString& name : uiLanguages) {
        const QLocale::Language wanted = QLocale(name).language();
        if (wanted == QLocale::Russian) break;
        if (wanted == QLocale::English) {
            language = UiLanguage::English;
            break;
        }
    }
    if (language == UiLanguage::English) {
        auto* program = new QTranslator(QCoreApplication::instance());
        if (program->load(QLocale(QLocale::English), "dossier", "_", translationsFolder()))
            QCoreApplication::installTranslator(program);
        else {
            delete program;
            language = UiLanguage::Russian;   // no translation file: the program's own texts
        }
    }
    // Qt's own texts (the file dialogs, the buttons of message boxes) in the same language;
    // Qt's source texts are English.
    if (language == UiLanguage::Russian && qtTexts == QtOwnTexts::InUiLanguage) {
        auto* qt = new QTranslator(QCoreApplication::instance());
        if (qt->load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        else
            delete qt;
    }
    g_language = language;
    return language;
}

UiLanguage uiLanguage() { return g_language; }

QString uiLanguageCode() { return g_language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("ru"); }

} // namespace platform
