#pragma once
// The interface language. The program's texts are written in Russian; where the user's locale asks
// for a language that has a translation (translations/dossier_<lang>.ts, built into .qm files
// under share/dossier/translations), that one is shown. Names of files, sections and settings keys
// are never translated: other installations read them.
#include <QString>
#include <QStringList>

namespace platform {

enum class UiLanguage { Russian, English };

// Loads the program's translation for the user's languages (by default the locale's: LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG) and Qt's own texts in the language chosen; once, after the application
// object is made. Without a translation for them, or without its file, the program stays Russian.
// Qt's own texts include its system error texts: dossier-cli, whose own messages are English,
// keeps them English.
enum class QtOwnTexts { InUiLanguage, English };
UiLanguage installTranslations(const QStringList& uiLanguages, QtOwnTexts qtTexts = QtOwnTexts::InUiLanguage);
UiLanguage installTranslations(QtOwnTexts qtTexts = QtOwnTexts::InUiLanguage);
// The language installed (Russian before installTranslations).
UiLanguage uiLanguage();
// "en" for English, "ru" for Russian.
QString uiLanguageCode();
// The folder of the .qm files: share/dossier/translations beside the program's bin folder;
// DOSSIER_TRANSLATIONS names another one.
QString translationsFolder();

} // namespace platform
