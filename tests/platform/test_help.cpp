// The help: the pages the program asks for exist in the built guide, a page is found in the
// configured help folder or the shipped one, and a guide or browser that is missing is told to the
// user instead of nothing happening.
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString builtGuide() { return QString(DOSSIER_TEST_BUILD_DIR) + "/share/dossier/help"; }

struct HelpTest : ::testing::Test {
    platform::ScriptedMessages* messages = nullptr;
    QList<QUrl> opened;
    QTemporaryDir guide;

    void SetUp() override
    {
        messages = &platform::installScriptedMessages();
        platform::setHelpOpener([this](const QUrl& url, QString*, std::function<void(QString)>) {
            opened.append(url);
            return true;
        });
        // A guide of its own: the folder "Pfade"/"Hilfe" names.
        for (const char* file : {"index.html", "calc.html", "topics/calc.rename.html"})
            ASSERT_TRUE(testsupport::writeAll(guide.filePath(file), "<html></html>"));
        platform::setHelpFolder(guide.path());
    }
    void TearDown() override
    {
        platform::setHelpOpener({});
        platform::setHelpFolder(QString());
        platform::setMessagePresenter(nullptr);
    }
};

} // namespace

TEST(HelpGuide, EveryPageTheProgramNamesIsInTheBuiltGuide)
{
    const QDir dir(builtGuide());
    ASSERT_TRUE(QFileInfo(dir.filePath("index.html")).isFile()) << builtGuide().toStdString();
    ASSERT_TRUE(QFileInfo(dir.filePath("guide.css")).isFile());
    for (const char* page : platform::help::allPages()) {
        const QString name = QString(page).section('#', 0, 0);
        const QString anchor = QString(page).section('#', 1);
        const QByteArray html = testsupport::readAll(dir.filePath(name + ".html"));
        ASSERT_FALSE(html.isEmpty()) << page;
        EXPECT_TRUE(html.contains("<h1")) << page;
        if (anchor.isEmpty()) continue;
        EXPECT_TRUE(html.contains(QByteArray("<a name=\"" + anchor.toUtf8() + "\">"))) << page;
        // The topic page leads to the anchor, which launchers drop from a file address.
        const QByteArray topic = testsupport::readAll(dir.filePath("topics/" + name + '.' + anchor + ".html"));
        EXPECT_TRUE(topic.contains(QByteArray("url=../" + name.toUtf8() + ".html#" + anchor.toUtf8()))) << page;
    }
    // Links between the pages were checked when the guide was built; the pages speak Russian.
    EXPECT_TRUE(testsupport::readAll(dir.filePath("index.html")).contains("lang=\"ru\""));
}

TEST_F(HelpTest, APageOpensFromTheConfiguredFolder_AnAnchorThroughItsTopicPage)
{
    struct Case {
        const char* page;
        const char* file;
    };
    const Case cases[] = {
        {"", "index.html"},
        {"calc", "calc.html"},
        {"calc#rename", "topics/calc.rename.html"},
        {"calc#sort", "calc.html"},            // no topic page: the page itself
        {"archive#restore", "index.html"},     // a page this guide lacks: its start page
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_TRUE(platform::ShowHelp(c.page)) << c.page;
        ASSERT_EQ(opened.size(), 1) << c.page;
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(guide.path()).filePath(c.file))) << c.page;
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(HelpTest, WithoutAGuideAnywhereTheUserIsTold)
{
    // A folder without the guide stands for the shipped one, which a test program has not.
    QTemporaryDir empty;
    platform::setHelpFolder(empty.path());
    EXPECT_FALSE(platform::ShowHelp("calc"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages->shownIds(), QList<int>{72});
}

TEST_F(HelpTest, ABrowserThatDoesNotStartIsTold_AtOnceOrWhenItsLauncherGivesUp)
{
    std::function<void(QString)> later;
    platform::setHelpOpener([&](const QUrl&, QString* error, std::function<void(QString)> failed) {
        later = failed;
        if (error) *error = "nothing opens web pages";
        return false;
    });
    EXPECT_FALSE(platform::ShowHelp("calc"));
    ASSERT_EQ(messages->shownIds(), QList<int>{73});
    EXPECT_TRUE(messages->shown[0].text.contains(QDir(guide.path()).filePath("calc.html")));

    platform::setHelpOpener([&](const QUrl&, QString*, std::function<void(QString)> failed) {
        later = failed;
        return true;
    });
    EXPECT_TRUE(platform::ShowHelp("calc"));
    EXPECT_EQ(messages->shownIds(), QList<int>{73});
    later("xdg-open: no method available");
    EXPECT_EQ(messages->shownIds(), (QList<int>{73, 73}));
}

// The desktop's opener itself, with stand-ins for xdg-open on the program search path.
TEST_F(HelpTest, TheDesktopOpenerHandsThePageToXdgOpenAndReportsWhenNoBrowserTakesIt)
{
    platform::setHelpOpener({});
    QTemporaryDir bin;
    const QString seen = bin.filePath("seen");
    const QByteArray oldPath = qgetenv("PATH");
    struct Case {
        const char* what;
        int exitCode;
        QList<int> messages;
    };
    const Case cases[] = {
        {"a browser takes it", 0, {}},
        {"no browser", 3, {73}},
    };
    for (const Case& c : cases) {
        messages->shown.clear();
        QFile::remove(seen);
        const QString script = QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\necho 'xdg-open: no method available' >&2\n"
                                       "exit %2\n")
                                   .arg(seen)
                                   .arg(c.exitCode);
        ASSERT_TRUE(testsupport::writeAll(bin.filePath("xdg-open"), script.toUtf8()));
        QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
        EXPECT_TRUE(platform::ShowHelp("calc#rename")) << c.what;
        qputenv("PATH", oldPath);
        // The launcher's end is heard by the event loop; the message, if any, comes with it.
        QDeadlineTimer deadline(30000);
        while (platform::runningHelpLaunchers() > 0 && !deadline.hasExpired()) QTest::qWait(20);
        EXPECT_EQ(platform::runningHelpLaunchers(), 0) << c.what;
        EXPECT_EQ(messages->shownIds(), c.messages) << c.what;
        EXPECT_EQ(QString::fromUtf8(testsupport::readAll(seen)),
                  QUrl::fromLocalFile(QDir(guide.path()).filePath("topics/calc.rename.html")).toString())
            << c.what;
    }
}
