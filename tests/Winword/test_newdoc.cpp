// New documents: the name check, the built-in writer's round trip through our summary reader, and
// the document types' row checks and saving.
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Winword/Newdoc.h"
#include "doctypes/DocTypesNewDlg.h"
#include "platform/MessageService.h"
#include "sections/Dsshell.h"
#include "suite/runtime/OfficeWriter.h"
#include "suite/runtime/SummaryInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>

#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// The check returns the number of the message to show, 0 for a usable name, and fills error
// exactly when the number is not 0. An extension typed in the name is matched without regard to
// case, and a missing one is added before looking for an existing file, which is why "Taken"
// clashes with Taken.docx.
TEST(NewDocumentName, EachRuleGivesItsMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.path() + "/Taken.docx", "x"));
    struct Case {
        QString name;
        QString extension;
        int id;
    };
    // Length is tested at the border: 250 letters and the five characters of ".docx" make 255,
    // which passes, while 251 make 256 and get 135. ".docx" on its own counts as an empty name,
    // and "Trailing." is refused for its last dot, not as a wrong extension.
    const QList<Case> cases = {
        {"", ".docx", 133},
        {"Report", ".docx", 0},
        {"Report.docx", ".docx", 0},
        {"Report.ODT", ".odt", 0},
        {"Report.txt", ".docx", 131},
        {"Report.docx", ".odt", 131},
        {".docx", ".docx", 133},
        {"a/b", ".docx", 140},
        {"a:b", ".docx", 140},
        {"a|b", ".docx", 140},
        {"Taken", ".docx", 138},
        {"Taken.docx", ".docx", 138},
        {"Trailing ", ".docx", 139},
        {"Trailing.", ".docx", 139},
        {"Tab\there", ".docx", 139},
        {QString(251, 'a'), ".docx", 135},
        {QString(250, 'a'), ".docx", 0},
        {"Расчёт балки", ".docx", 0},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(winword::CheckNewDocumentName(c.name, c.extension, dir.path(), error), c.id) << c.name.toStdString();
        EXPECT_EQ(error.isEmpty(), c.id == 0) << c.name.toStdString();
    }
    QString error;
    winword::CheckNewDocumentName("Report.txt", ".docx", dir.path(), error);
    EXPECT_EQ(error, platform::messageText(131, {".docx"}));
    winword::CheckNewDocumentName("Taken", ".docx", dir.path(), error);
    EXPECT_EQ(error, QString::fromUtf8("Файл с таким именем уже существует!"));
    EXPECT_EQ(winword::NewDocumentFileName("Report", ".docx"), "Report.docx");
    EXPECT_EQ(winword::NewDocumentFileName("Report.ODT", ".odt"), "Report.ODT");
    // The new document's extension follows from the template's, whatever its case; without a
    // template it is .docx.
    EXPECT_EQ(winword::ExtensionForTemplate("/t/a.dot"), ".doc");
    EXPECT_EQ(winword::ExtensionForTemplate("/t/a.OTT"), ".odt");
    EXPECT_EQ(winword::ExtensionForTemplate("/t/a.dotx"), ".docx");
    EXPECT_EQ(winword::ExtensionForTemplate(QString()), ".docx");
}

TEST(DirectWriter, TemplatesBecomeDocumentsWithTitleAndAuthorAndNeverReplaceAFile)
{
    QTemporaryDir dir;
    // The title carries characters that XML must escape and is 220 characters long, the Cyrillic
    // ones two bytes each in UTF-8. Comparing with left() below ties any cut to characters, not
    // bytes.
    const QString title = QString::fromUtf8("Расчёт <Б-1> & \"Ко\" ") + QString(200, QChar(0x0436));
    const QString author = QString::fromUtf8("Иванов И.И.");
    struct Case {
        suite::OfficeKind kind;
        const char* templ;
        const char* target;
        const char* mainType;
    };
    for (const Case& c : {Case{suite::OfficeKind::Dotx, "T.dotx", "D.docx", "wordprocessingml.document.main+xml"},
                          Case{suite::OfficeKind::Ott, "T.ott", "D.odt", "opendocument.text"}}) {
        const QString templ = dir.path() + '/' + c.templ;
        // The template has a title and an author of its own, so old values left in the document
        // would be noticed.
        ASSERT_TRUE(writeAll(templ, suite::makeOfficeDocument(c.kind, "Vorlage", "Alt", {"Text der Vorlage"})));
        const QString target = dir.path() + '/' + c.target;
        QString error;
        ASSERT_TRUE(winword::WriteDocumentFromTemplate(templ, target, title, author, error)) << error.toStdString();
        const suite::DocumentSummary summary = suite::ReadDocumentSummary(target);
        EXPECT_EQ(summary.title, title.left(suite::kSummaryTextChars));
        EXPECT_EQ(summary.author, author);
        const QByteArray bytes = readAll(target);
        // The template's text is there; the package is a document now, no longer a template.
        if (c.kind == suite::OfficeKind::Ott) {
            // A zip entry starts with a header of 30 bytes followed by its name, so this reads the
            // name of the first entry. OpenDocument wants mimetype there, stored uncompressed,
            // which is why the type can be searched for in the raw bytes.
            EXPECT_EQ(bytes.mid(30, 8), "mimetype");
            EXPECT_TRUE(bytes.contains("application/vnd.oasis.opendocument.text"));
            EXPECT_FALSE(bytes.contains("text-template"));
        }
        // A second document under the same name is refused; the first stays as it was.
        EXPECT_FALSE(winword::WriteDocumentFromTemplate(templ, target, "Other", "Other", error));
        EXPECT_EQ(readAll(target), bytes);
        // No temporary file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), QDir(dir.path()).entryList(QDir::Files).size());
    }
    // Without a template: a blank document.
    QString error;
    ASSERT_TRUE(winword::WriteDocumentFromTemplate(QString(), dir.path() + "/Blank.docx", "B", "A", error));
    EXPECT_EQ(suite::ReadDocumentSummary(dir.path() + "/Blank.docx").title, "B");
    // A template that is no package is refused and leaves nothing.
    ASSERT_TRUE(writeAll(dir.path() + "/Bad.dotx", "not a zip"));
    EXPECT_FALSE(winword::WriteDocumentFromTemplate(dir.path() + "/Bad.dotx", dir.path() + "/Bad.docx", "", "", error));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Bad.docx"));

    // With the office suite installed, it opens our document and sees title and author.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    // Returning ends the test, so checks that need neither program belong above this point.
    if (soffice.isEmpty() || pdfinfo.isEmpty()) {
        std::cout << "[ skipped  ] the PDF check needs soffice and pdfinfo\n";
        return;
    }
    QProcess convert;
    // D.odt is given without a path and the PDF is written to the working directory, where pdfinfo
    // then looks for it.
    convert.setWorkingDirectory(dir.path());
    // A profile inside the temporary folder keeps the run apart from the user's own and from an
    // office already running with it.
    convert.start(soffice, {"--headless", "-env:UserInstallation=file://" + dir.path() + "/profile", "--convert-to",
                            "pdf", "D.odt"});
    ASSERT_TRUE(convert.waitForFinished(120000));
    QProcess info;
    info.start(pdfinfo, {dir.path() + "/D.pdf"});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(author));
}

// Fixture with the start folder "dossier" in the suite home, where a bare template name such as
// Mine.ott is looked up. The scripted messages stand in for the message boxes, so a test can set
// answers and read which numbers were shown.
class DocTypesRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages = &platform::installScriptedMessages();
        start = QDir::cleanPath(suite.root() + "/dossier");
        QDir().mkpath(start);
    }
    void TearDown() override { platform::setMessagePresenter(nullptr); }
    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
    QString start;
};

TEST_F(DocTypesRows, TheNewTypeChecksRefuseInTheirOrderAndCopyOutsideTemplatesIn)
{
    const QList<doctypes::NewRow> others = {{"Brief", "brief.dotx"}};
    // Mine.ott exists in both places with different content, so the content tells later which of
    // the two is in the start folder.
    ASSERT_TRUE(writeAll(start + "/Mine.ott", "in start"));
    QTemporaryDir outside;
    ASSERT_TRUE(writeAll(outside.path() + "/Fremd.ott", "from outside"));
    ASSERT_TRUE(writeAll(outside.path() + "/Mine.ott", "other content"));
    struct Case {
        QString name, templ;
        int id;
        // What templ must be after success: the bare file name, whether it came bare, with the
        // start folder's path or from outside. It is not compared for refused rows.
        QString stored;
    };
    const QList<Case> cases = {
        {"  ", "x.ott", 61315, {}},
        {"Brief", "x.ott", 61298, {}},
        {"brief", "", 61316, {}},
        {"Neu", "BRIEF.DOTX", 61317, {}},
        {"Neu", "Mine.ott", 0, "Mine.ott"},
        {"Neu", start + "/Mine.ott", 0, "Mine.ott"},
        {" Neu ", outside.path() + "/Fremd.ott", 0, "Fremd.ott"},
        {"Neu", outside.path() + "/Missing.ott", 61295, {}},
    };
    for (const Case& c : cases) {
        QString name = c.name, templ = c.templ;
        messages->shown.clear();
        EXPECT_EQ(doctypes::AcceptNewType(name, templ, others), c.id) << c.name.toStdString() << " " << c.templ.toStdString();
        if (c.id == 0) EXPECT_EQ(templ, c.stored);
        else EXPECT_EQ(messages->shownIds(), QList<int>{c.id});
    }
    EXPECT_EQ(readAll(start + "/Fremd.ott"), "from outside");
    // A file of that name in the start folder: asked first; Cancel copies nothing.
    QString name = "Neu", templ = outside.path() + "/Mine.ott";
    messages->answer(platform::IdCancel);
    EXPECT_EQ(doctypes::AcceptNewType(name, templ, others), 61299);
    EXPECT_EQ(readAll(start + "/Mine.ott"), "in start");
    messages->answer(platform::IdOk);
    // The argument is both in and out, so the full path is set again before the second try.
    templ = outside.path() + "/Mine.ott";
    EXPECT_EQ(doctypes::AcceptNewType(name, templ, others), 0);
    EXPECT_EQ(readAll(start + "/Mine.ott"), "other content");
    EXPECT_EQ(templ, "Mine.ott");
}

TEST_F(DocTypesRows, OpenDefinitionsRefuseAnExtensionInUseAndRowsTheFileCannotStore)
{
    const QList<doctypes::OpenRow> others = {{"odt", "Text", "lowriter %s"}};
    QString ext = "ODT";
    EXPECT_EQ(doctypes::AcceptOpenType(ext, "/usr/bin/gedit", "", others), 61300);
    ext = "..txt";
    // Leading dots are stripped from the argument itself, so "..txt" comes back as "txt".
    EXPECT_EQ(doctypes::AcceptOpenType(ext, "/usr/bin/gedit", "", others), 0);
    EXPECT_EQ(ext, "txt");
    // These are checked for being refused at all; which message they get is left open.
    for (const QString& bad : {QString("a\\b"), QString("a=b"), QString("")}) {
        QString e = bad;
        EXPECT_NE(doctypes::AcceptOpenType(e, "/usr/bin/gedit", "", others), 0) << bad.toStdString();
    }
    ext = "md";
    EXPECT_NE(doctypes::AcceptOpenType(ext, "  ", "", others), 0);
    EXPECT_FALSE(doctypes::IsStorableName("a=b"));
    EXPECT_FALSE(doctypes::IsStorableName("a\nb"));
}

TEST_F(DocTypesRows, SavingWritesOnlyWhatChangedAndKeepsTheRestOfTheFile)
{
    const QString cfg = start + "/Document.cfg";
    ASSERT_TRUE(writeAll(start + "/a.dotx", "a"));
    {
        doctypes::DocTypesModel model;
        model.Load();
        // Passing -1 appends, which is why A is the last of the new types after loading.
        model.InsertNew(-1, {"A", "a.dotx"});
        model.InsertOpen(-1, {"txt", "Text", "gedit %s"});
        model.InsertOpen(-1, {"md", "Markdown", "gedit %s"});
        ASSERT_TRUE(model.Save());
    }
    const QByteArray before = readAll(cfg);
    const QDateTime mtime = QFileInfo(cfg).lastModified();
    {
        doctypes::DocTypesModel model;
        model.Load();
        // The default home's two types, then ours.
        ASSERT_EQ(model.newRows.size(), 3);
        EXPECT_EQ(model.newRows.last().name, "A");
        EXPECT_EQ(model.openRows.size(), 2);
        // Nothing changed: nothing written.
        ASSERT_TRUE(model.Save());
        EXPECT_EQ(readAll(cfg), before);
        // The bytes would also match after a rewrite with the same content; the time stamp is
        // there to catch that.
        EXPECT_EQ(QFileInfo(cfg).lastModified(), mtime);
        // RemoveOpen() returns the row to select next: of two rows, removing 1 leaves 0; removing
        // 0 empties the list and gives -1.
        EXPECT_EQ(model.RemoveOpen(1), 0);
        EXPECT_EQ(model.RemoveOpen(0), -1);
        ASSERT_TRUE(model.Save());
    }
    // Reads the saved file back through the class that holds the commands, not through the model:
    // removing the open definitions must leave the three new types alone.
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    EXPECT_TRUE(commands.m_openCommands.empty());
    ASSERT_EQ(commands.m_newCommands.size(), 3u);
    EXPECT_EQ(commands.m_newCommands[2]->m_szName, "A");
}

} // namespace
