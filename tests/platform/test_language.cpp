// The interface language chosen from the user's languages: English texts and the English guide
// under an English locale, Russian for Russian, for languages without a translation and for "C".
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Translations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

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

    // F1 opens the English pages; one the English guide does not have yet comes from the Russian.
    setHelpFolder(kGuide);
    EXPECT_EQ(helpPageUrl("calc#rename").toLocalFile(), QDir(kGuide).filePath("en/topics/calc.rename.html"));
    EXPECT_EQ(helpPageUrl(QString()).toLocalFile(), QDir(kGuide).filePath("en/index.html"));
    QTemporaryDir partial;
    ASSERT_TRUE(partial.isValid());
    ASSERT_TRUE(QDir().mkpath(partial.filePath("en")));
    for (const char* file : {"index.html", "only-russian.html", "both.html", "en/index.html", "en/both.html"}) {
        QFile page(partial.filePath(file));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    setHelpFolder(partial.path());
    EXPECT_EQ(helpPageUrl("both").toLocalFile(), partial.filePath("en/both.html"));
    EXPECT_EQ(helpPageUrl("only-russian").toLocalFile(), partial.filePath("only-russian.html"));
    EXPECT_EQ(helpPageUrl("nowhere").toLocalFile(), partial.filePath("en/index.html"));
    setHelpFolder(QString());
    qunsetenv("DOSSIER_TRANSLATIONS");
}

namespace {
QByteArray readPage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList anchorsOf(const QByteArray& html)
{
    static const QRegularExpression anchor(QStringLiteral("<a name=\"([A-Za-z0-9_-]+)\">"));
    QStringList names;
    for (auto it = anchor.globalMatch(QString::fromUtf8(html)); it.hasNext();) names.append(it.next().captured(1));
    return names;
}
} // namespace

TEST(EnglishGuide, ThePagesTheProgramNamesAndTheSectionsOfTheRussianPages)
{
    const QDir russian(kGuide);
    const QDir english(russian.filePath("en"));
    ASSERT_TRUE(QFileInfo(english.filePath("index.html")).isFile());
    ASSERT_TRUE(QFileInfo(english.filePath("guide.css")).isFile());
    for (const char* page : help::allPages()) {
        const QString name = QString(page).section('#', 0, 0);
        const QString anchor = QString(page).section('#', 1);
        const QByteArray html = readPage(english.filePath(name + ".html"));
        if (html.isEmpty()) {
            // Not translated yet: F1 opens the Russian page, which must be there.
            EXPECT_TRUE(QFileInfo(russian.filePath(name + ".html")).isFile()) << page;
            continue;
        }
        EXPECT_TRUE(html.contains("lang=\"en\"")) << page;
        if (anchor.isEmpty()) continue;
        EXPECT_TRUE(anchorsOf(html).contains(anchor)) << page;
        EXPECT_TRUE(QFileInfo(english.filePath("topics/" + name + '.' + anchor + ".html")).isFile()) << page;
    }
    // An English page has every section of its Russian page: links and F1 land alike in either.
    for (const QString& file : english.entryList({"*.html"}, QDir::Files)) {
        const QByteArray ru = readPage(russian.filePath(file));
        if (ru.isEmpty()) continue;
        const QStringList en = anchorsOf(readPage(english.filePath(file)));
        for (const QString& anchor : anchorsOf(ru))
            EXPECT_TRUE(en.contains(anchor)) << qPrintable(file + '#' + anchor) << " has no English section";
    }
}
