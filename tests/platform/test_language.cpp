// The interface language chosen from the user's languages: English texts and the English guide
// under an English locale, Russian for Russian, for languages without a translation and for "C".
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Translations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace platform;

namespace {
const QString kGuide = QStringLiteral(DOSSIER_TEST_BUILD_DIR "/share/dossier/help");
}

// One process, one order: the translators that a call installs stay for the ones after it.
TEST(InterfaceLanguage, FollowsTheUsersLanguages_EnglishTextsAndGuideOnlyForEnglish)
{
    qputenv("DOSSIER_TRANSLATIONS", DOSSIER_TEST_BUILD_DIR "/share/dossier/translations");
    EXPECT_EQ(uiLanguage(), UiLanguage::Russian);
    for (const QStringList& languages : {QStringList{"de-DE", "de"}, QStringList{"C"}, QStringList{},
                                         QStringList{"ru-RU", "en-US"}}) {
        EXPECT_EQ(installTranslations(languages), UiLanguage::Russian) << qPrintable(languages.join(','));
        EXPECT_EQ(messageText(68), QString("Папка с DOSSIER.HLP не найдена."));
        EXPECT_EQ(guideInUserLanguage(kGuide), kGuide);
    }
    EXPECT_EQ(uiLanguageCode(), QString("ru"));

    // A translation file that is not there leaves the program Russian.
    qputenv("DOSSIER_TRANSLATIONS", "/nonexistent");
    EXPECT_EQ(installTranslations({"en-US"}), UiLanguage::Russian);
    EXPECT_EQ(messageText(68), QString("Папка с DOSSIER.HLP не найдена."));

    qputenv("DOSSIER_TRANSLATIONS", DOSSIER_TEST_BUILD_DIR "/share/dossier/translations");
    EXPECT_EQ(installTranslations({"fr-FR", "en-GB", "ru"}), UiLanguage::English);
    EXPECT_EQ(uiLanguageCode(), QString("en"));
    EXPECT_EQ(messageText(68), QString("The folder with DOSSIER.HLP was not found."));
    EXPECT_EQ(messageText(61236, {"P1 (Bridges)", "12", "3"}), QString("P1 (Bridges) - 12 position(s), 3 marked"));
    EXPECT_EQ(guideInUserLanguage(kGuide), QDir(kGuide).filePath("en"));
    // The forms of the entries stored in dossier.ini stay as other installations read them.
    EXPECT_EQ(messageText(27, {"P1", "G", "VELTRA"}), QString("P1 (G) opened as VELTRA"));
    EXPECT_EQ(untranslatedText(27, {"P1", "G", "ВЕЛТРА"}), QString("P1 (G) открыт как ВЕЛТРА"));
    // A configured guide without an English translation stays the one it is.
    const QString russianOnly = QDir(kGuide).filePath("en/topics");
    EXPECT_EQ(guideInUserLanguage(russianOnly), russianOnly);
    qunsetenv("DOSSIER_TRANSLATIONS");
}

TEST(EnglishGuide, HoldsEveryPageAndAnchorTheProgramNames)
{
    const QDir dir(QDir(kGuide).filePath("en"));
    ASSERT_TRUE(QFileInfo(dir.filePath("index.html")).isFile());
    ASSERT_TRUE(QFileInfo(dir.filePath("guide.css")).isFile());
    for (const char* page : help::allPages()) {
        const QString name = QString(page).section('#', 0, 0);
        const QString anchor = QString(page).section('#', 1);
        QFile file(dir.filePath(name + ".html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QByteArray html = file.readAll();
        EXPECT_TRUE(html.contains("lang=\"en\"")) << page;
        if (anchor.isEmpty()) continue;
        EXPECT_TRUE(html.contains(QByteArray("<a name=\"" + anchor.toUtf8() + "\">"))) << page;
        EXPECT_TRUE(QFileInfo(dir.filePath("topics/" + name + '.' + anchor + ".html")).isFile()) << page;
    }
}
