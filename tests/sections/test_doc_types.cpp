// The document types: Document.cfg read and written back without losing what is not ours, the
// shell's "new" definitions of the registry store and the templates folder, new documents that
// never replace a file, and opening through a configured program or the desktop opener. Fake
// programs and a fake xdg-open on PATH record the argv they get and exit with a chosen status.
#include "support/SmallFileSystem.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "platform/DesktopOpener.h"
#include "platform/MessageService.h"
#include "platform/RegistryStore.h"
#include "sections/Dsshell.h"
#include "suite/runtime/FileIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using platform::RegistryHive;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Gives each test a suite home of its own, a folder for fake programs and one for documents. PATH
// and the scripted messages belong to the whole process, so PATH is put back in TearDown.
class DocTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        savedPath = qgetenv("PATH");
        // The fake folder comes first so that a fake xdg-open wins over an installed one. The two
        // system folders stay because the scripts need mv.
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        config = suite.root() + "/dossier/Document.cfg";
        messages = &platform::installScriptedMessages();
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // A program on PATH that writes each argument on a line of <name>.args and exits with status.
    void fakeProgram(const QString& name, int status = 0)
    {
        const QString path = bin.path() + '/' + name;
        // The arg call fills only the numbered place %1; the %s of printf is left alone. The
        // record is written under another name and then moved, so a waiting reader finds it
        // complete.
        ASSERT_TRUE(writeAll(path, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\"\nmv \"$0.args.part\" \"$0.args\"\n"
                                           "exit %1\n")
                                       .arg(status)
                                       .toUtf8()));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Removes the record of an earlier run, which argsOf would otherwise take for the new one.
        QFile::remove(path + ".args");
    }
    // The arguments a fake program got, once it ran (empty after 5 s).
    QStringList argsOf(const QString& name)
    {
        const QString path = bin.path() + '/' + name + ".args";
        // 250 rounds of 20 ms make the five seconds. qWait keeps the event loop running, so
        // signals of started processes are delivered meanwhile.
        for (int i = 0; i < 250 && !QFile::exists(path); ++i) QTest::qWait(20);
        QStringList lines = QString::fromUtf8(readAll(path)).split('\n');
        // The text ends with a line break, so splitting leaves one empty piece at the end: two
        // arguments give three pieces. Only that one is dropped, and a genuinely empty argument
        // stays in the list.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // Creates a document and returns its full path. The default content is of no interest to the
    // tests that only open it.
    QString document(const QString& name, const QByteArray& content = "x")
    {
        const QString path = docs.path() + '/' + name;
        EXPECT_TRUE(writeAll(path, content));
        return path;
    }

    testsupport::SuiteFixture suite;
    QTemporaryDir bin, docs;
    QByteArray savedPath;
    QString config;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(DocTypes, LoadingSkipsWhatItCannotUseAndSavingKeepsEverythingElse)
{
    // Nearly every line is a case of its own. Under [Open], "TXT" repeats "txt" in other letters,
    // one entry lacks the extension and "rtf" lacks the command; these three are skipped. "txt"
    // and "pdf" use the plain form, "odt" the composed one with a section of its own. [New\Eigene]
    // and both [Extra] sections mean nothing to the loader and must survive saving.
    const QByteArray before = "; the office's document types\n"
                              "[New]\n"
                              "Brief=Brief.ott\n"
                              "Ohne=Vorlage\n"
                              "[New\\Eigene]\n"
                              "x=1\n"
                              "[Open]\n"
                              "txt=gedit %s\n"
                              "pdf=evince\n"
                              "TXT=other %s\n"
                              "=no extension\n"
                              "rtf=\n"
                              "[Open\\odt]\n"
                              "CmdLine=lowriter \"%s\"\n"
                              "Description=ODF-Text\n"
                              "[Extra]\n"
                              "; kept as it is\n"
                              "keep=me\n"
                              "[Extra\\Deep]\n"
                              "a=b\n";
    ASSERT_TRUE(writeAll(config, before));
    CDocTypeCommands commands;
    EXPECT_TRUE(commands.LoadFromConfig());
    // Only the two entries directly under [New] count; x=1 from [New\Eigene] must not become a
    // command.
    ASSERT_EQ(commands.m_newCommands.size(), 2u);
    EXPECT_EQ(commands.m_newCommands[0]->m_szExtension, ".ott");
    EXPECT_EQ(commands.m_newCommands[0]->m_nKind, CShellNewCommand::KindSuiteTemplate);
    EXPECT_EQ(commands.m_newCommands[1]->m_szExtension, "");   // appended although it has no extension
    QStringList open;
    // Each command is flattened to extension=command|name, so entries in the plain form, which
    // carry no description, end in a bare bar.
    for (const auto& c : commands.m_openCommands) open.append(c->m_szExtension + '=' + c->m_szCommandLine + '|' + c->m_szName);
    EXPECT_EQ(open, (QStringList{"txt=gedit %s|", "pdf=evince|", "odt=lowriter \"%s\"|ODF-Text"}));
    // The lookup ignores case, and of the two entries for this extension the first one in the file
    // has won.
    EXPECT_EQ(commands.FindOpenCommand("TXT")->m_szCommandLine, "gedit %s");

    ASSERT_TRUE(commands.SaveToConfig());
    const QString after = QString::fromUtf8(readAll(config));
    // The kept pieces include line breaks, which checks that a comment or key still stands under
    // its own section and in its old place there.
    for (const char* kept : {"; the office's document types", "[New\\Eigene]\nx=1", "[Extra]\n; kept as it is\nkeep=me",
                             "[Extra\\Deep]\na=b", "Brief=Brief.ott"})
        EXPECT_TRUE(after.contains(QString::fromUtf8(kept))) << kept << "\n" << after.toStdString();
    // The plain form is written back composed; a template without an extension stays for the
    // user to mend.
    EXPECT_FALSE(after.contains("txt=gedit")) << after.toStdString();
    EXPECT_TRUE(after.contains("Ohne=Vorlage")) << after.toStdString();
    CDocTypeCommands again;
    EXPECT_TRUE(again.LoadFromConfig());
    QStringList reopened;
    for (const auto& c : again.m_openCommands) reopened.append(c->m_szExtension + '=' + c->m_szCommandLine + '|' + c->m_szName);
    // The form on disk has changed for "txt" and "pdf", but reading it again must yield the same
    // commands in the same order.
    EXPECT_EQ(reopened, open);
    // Saving what was read again changes nothing.
    ASSERT_TRUE(again.SaveToConfig());
    // The first save may rewrite entries, the second may not: the text has to be stable from then
    // on, or the file would drift with every save.
    EXPECT_EQ(QString::fromUtf8(readAll(config)), after);
}

TEST_F(DocTypes, OpenCommandsGetTheFileAsOneArgumentAndWindowsProgramsGiveWayToTheDesktop)
{
    fakeProgram("prog");
    fakeProgram("xdg-open");
    struct Case {
        const char* what;
        QString commandLine;
        QString file;
        bool desktop;
        QStringList expected;   // with FILE for the document's path
    };
    // The file always travels as one argument, whatever its name holds, so $(x) and the semicolon
    // are never run by a shell. When there is no %s, the configured arguments are dropped: "prog
    // -a -b" gets the path alone. The last two lines cannot be started here and go to the desktop
    // opener with only the path.
    const QList<Case> cases = {
        {"the program alone", "prog", "a.txt", false, {"FILE"}},
        {"arguments around the place", "prog -x \"%s\" -y", "b.txt", false, {"-x", "FILE", "-y"}},
        {"a file name with quotes, blanks and a command", "prog --view=%s", "a b \"c\" $(x);.txt", false, {"--view=FILE"}},
        {"arguments without a place give way to the file", "prog -a -b", "c.txt", false, {"FILE"}},
        {"a Windows program", "C:\\Progs\\view.exe %s", "d.txt", true, {"FILE"}},
        {"a program that is not there", "/no/such/program %s", "e.txt", true, {"FILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(config, ("[Open]\ntxt=" + c.commandLine + "\n").toUtf8()));
        const QString file = document(c.file);
        QStringList expected = c.expected;
        // Replaces inside the strings too, so "--view=FILE" becomes one argument of the option and
        // the path.
        expected.replaceInStrings("FILE", file);
        sections::OpenPlan plan;
        // The plan is checked first, then the real opening must hand over the same arguments.
        ASSERT_TRUE(sections::PlanOpenDocument(file, plan));
        EXPECT_EQ(plan.desktop, c.desktop);
        EXPECT_EQ(plan.arguments, expected);
        // All cases share the two fake programs, so both records are cleared before each start.
        QFile::remove(bin.path() + "/prog.args");
        QFile::remove(bin.path() + "/xdg-open.args");
        EXPECT_TRUE(sections::OpenDocument(file));
        EXPECT_EQ(argsOf(c.desktop ? "xdg-open" : "prog"), expected);
        // The entry stays in the file for the suite's Windows installations.
        EXPECT_TRUE(readAll(config).contains(c.commandLine.toUtf8()));
    }
    // Giving way to the desktop is not an error, so none of the cases may show a message.
    EXPECT_EQ(messages->shownIds(), QList<int>{});
}

TEST_F(DocTypes, TheDesktopOpenerFailingOrMissingIsMessage81)
{
    const QString file = document("Plan.odt");
    QObject context;
    fakeProgram("xdg-open", 3);
    // True means only that the opener was started. Its exit status 3 arrives later through the
    // event loop, which is why the message is waited for.
    EXPECT_TRUE(sections::OpenDocument(file, &context));   // started
    QTRY_COMPARE_WITH_TIMEOUT(messages->shownIds(), QList<int>{81}, 5000);
    EXPECT_EQ(messages->shown[0].text, platform::messageText(81, {file}));
    // The waiting variant hands back the opener's exit status itself.
    EXPECT_EQ(platform::openWithDesktopAndWait(file), 3);

    QFile::remove(bin.path() + "/xdg-open");
    // Removing the fake is not enough, as an installed xdg-open could still be found in /usr/bin.
    // PATH is cut down to the now empty folder of fakes.
    qputenv("PATH", QFile::encodeName(bin.path()));
    EXPECT_FALSE(platform::desktopOpenerAvailable());
    EXPECT_FALSE(sections::OpenDocument(file, &context));
    // -1 tells an opener that could not be started from one that ran and failed with a status of
    // its own.
    EXPECT_EQ(platform::openWithDesktopAndWait(file), -1);
    // A missing file never reaches a program.
    EXPECT_FALSE(sections::OpenDocument(docs.path() + "/missing.odt", &context));
}

TEST_F(DocTypes, NewTypesOfTheRegistryStoreAndTheTemplatesFolder)
{
    platform::RegistryStore store;
    // Registers a file type the way the shell stores it: the extension's default value names the
    // type, the type's default value is its display name, and the open verb is optional. For
    // ".abc" this gives "abc.File" and the name "abc.File document".
    auto type = [&](const QString& ext, const QString& id, bool openVerb) {
        store.writeString(RegistryHive::ClassesRoot, ext, QString(), id);
        store.writeString(RegistryHive::ClassesRoot, id, QString(), id + " document");
        if (openVerb) store.writeString(RegistryHive::ClassesRoot, id + "\\shell\\open\\command", QString(), "x %1");
    };
    type(".abc", "abc.File", true);
    store.writeString(RegistryHive::ClassesRoot, ".abc\\ShellNew", "NullFile", QString());
    store.writeString(RegistryHive::ClassesRoot, ".abc\\ShellNew", "FileName", "t.abc");
    type(".dat", "dat.File", true);
    // Here the ShellNew key lies one level deeper, under the type's name, and has to be found
    // there too.
    store.writeString(RegistryHive::ClassesRoot, ".dat\\dat.File\\ShellNew", "Data", "hello");
    type(".cmd", "cmd.File", true);
    store.writeString(RegistryHive::ClassesRoot, ".cmd\\ShellNew", "Command", "prog %1");
    type(".noopen", "noopen.File", false);
    store.writeString(RegistryHive::ClassesRoot, ".noopen\\ShellNew", "NullFile", QString());
    // This type has everything an offered one needs, so its absence from the list below must come
    // from a rule for the type and not from a missing key.
    type(".qvp", "qv.Projekt", true);
    store.writeString(RegistryHive::ClassesRoot, ".qvp\\ShellNew", "NullFile", QString());

    CShellNewCommand abc;
    ASSERT_TRUE(abc.ReadShellNew(".abc"));
    EXPECT_EQ(abc.m_nKind, CShellNewCommand::KindShellTemplate);   // NullFile and FileName: a template
    EXPECT_EQ(abc.TemplateFile(), "t.abc");
    EXPECT_EQ(abc.m_szName, "abc.File document");
    CShellNewCommand dat;
    ASSERT_TRUE(dat.ReadShellNew(".dat"));
    EXPECT_EQ(dat.m_nKind, CShellNewCommand::KindData);
    EXPECT_EQ(dat.m_pData, "hello");
    EXPECT_FALSE(CShellNewCommand().ReadShellNew(".cmd"));      // only a command
    EXPECT_FALSE(CShellNewCommand().ReadShellNew(".noopen"));   // no open verb
    // Of the five registered types two remain: one offers only a command, one has no open verb and
    // one is held back.
    QStringList registry;
    for (const auto& c : sections::registryNewCommands()) registry.append(c->m_szExtension);
    EXPECT_EQ(registry, (QStringList{".abc", ".dat"}));   // .qvp is never offered

    // The templates folder: top-level files with an extension, not hidden, not backups.
    const QString templates = QDir::homePath() + "/Vorlagen";
    ASSERT_TRUE(writeAll(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/user-dirs.dirs",
                         "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"));
    for (const char* name : {"Brief.odt", "Tabelle.v2.ods", ".hidden.txt", "Notiz.txt~", "ohne", "Alt.doc"})
        writeAll(templates + '/' + name, "t");
    // A folder whose name looks like a template; only files may be offered.
    QDir().mkpath(templates + "/Ordner.odt");
    QStringList xdg;
    for (const auto& c : sections::templatesFolderNewCommands()) xdg.append(c->m_szName + '|' + c->m_szExtension);
    // The name is split at its last dot, so "Tabelle.v2.ods" keeps "Tabelle.v2" as its name.
    EXPECT_EQ(xdg, (QStringList{"Brief|.odt", "Tabelle.v2|.ods"}));
    QStringList all;
    for (const auto& c : CDocTypeCommands::AllNewCommands())
        all.append(QString::number(c->m_source) + c->m_szExtension);
    // The digit in front is the source: 0 for the suite's Document.cfg, 1 for the registry store,
    // 2 for the templates folder. The sources must come in this order.
    EXPECT_EQ(all, (QStringList{"0.txt", "0.ott", "1.abc", "1.dat", "2.odt", "2.ods"}));
    // The home folder itself turns the templates off.
    writeAll(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/user-dirs.dirs",
             "XDG_TEMPLATES_DIR=\"$HOME/\"\n");
    EXPECT_TRUE(sections::templatesFolderNewCommands().empty());
    // Takes the folder setting away again so that it does not outlast the test.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/user-dirs.dirs");
}

TEST_F(DocTypes, NewDocumentsNeverReplaceAFileAndLeaveNothingHalfMade)
{
    fakeProgram("xdg-open");
    CShellNewCommand empty;
    empty.m_nKind = CShellNewCommand::KindEmptyFile;
    empty.m_szExtension = ".odt";
    // An extension typed by the user is kept even if it is not the command's own; only a name
    // without one gets ".odt" added.
    EXPECT_EQ(empty.TargetPath(docs.path(), "Plan.txt"), docs.path() + "/Plan.txt");
    EXPECT_EQ(empty.TargetPath(docs.path(), "Plan"), docs.path() + "/Plan.odt");
    const QString existing = document("Plan.odt", "old content");
    // "Plan" becomes "Plan.odt", which exists already. The call has to refuse and leave the old
    // content untouched.
    EXPECT_FALSE(empty.CreateDocument(docs.path(), "Plan"));
    EXPECT_EQ(readAll(existing), "old content");
    QString made;
    EXPECT_TRUE(empty.CreateDocument(docs.path(), "Neu", &made));
    EXPECT_EQ(made, docs.path() + "/Neu.odt");
    // Creating a document also opens it, here through the desktop opener, with the new path as the
    // only argument.
    EXPECT_EQ(argsOf("xdg-open"), QStringList{made});

    // A suite template of Document.cfg (the default home ships "Текст.txt").
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    ASSERT_FALSE(commands.m_newCommands.empty());
    CShellNewCommand& text = *commands.m_newCommands[0];
    EXPECT_TRUE(text.CreateDocument(docs.path(), "Notiz", &made));
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_FALSE(text.CreateDocument(docs.path(), "Notiz"));   // there now: refused, kept

    // The copy of a template takes the target's name only when no file has it.
    const QString source = document("source.txt", "template");
    // Zero means copied. An existing target gives another value and keeps its content.
    EXPECT_NE(fio_copy_new(source, existing), 0);
    EXPECT_EQ(readAll(existing), "old content");
    EXPECT_EQ(fio_copy_new(source, docs.path() + "/copy.txt"), 0);
    EXPECT_EQ(readAll(docs.path() + "/copy.txt"), "template");
    // Neither the refused nor the successful copy may leave its temporary file behind. The names
    // begin with a dot, so the listing needs the Hidden flag to see them.
    EXPECT_TRUE(QDir(docs.path()).entryList({".dossier-copy-*"}, QDir::Files | QDir::Hidden).isEmpty());

    // A template name with a folder in it, or no templates folder: nothing made.
    CShellNewCommand shell;
    shell.m_nKind = CShellNewCommand::KindShellTemplate;
    shell.m_szExtension = ".txt";
    shell.m_pData = "../source.txt";
    EXPECT_FALSE(shell.CreateDocument(docs.path(), "Escaped"));
    EXPECT_FALSE(QFile::exists(docs.path() + "/Escaped.txt"));

    // Stored data on a full file system: no file is left and the user is not told of a file
    // that could not be made.
    testsupport::SmallFileSystem small(64);
    // The skip leaves the test at once, so only checks that need the small file system may stand
    // below it.
    if (!small.mounted()) GTEST_SKIP() << small.whyNot().toStdString();
    CShellNewCommand data;
    data.m_nKind = CShellNewCommand::KindData;
    data.m_szExtension = ".dat";
    // One MiB has to be more than the small file system can take, so that writing fails part of
    // the way and not at the start.
    data.m_pData = QByteArray(1024 * 1024, 'd');
    // The size is a field of its own and is set by hand to match the data.
    data.m_nDataSize = int(data.m_pData.size());
    EXPECT_FALSE(data.CreateDocument(small.path(), "Voll"));
    EXPECT_FALSE(QFile::exists(small.path() + "/Voll.dat"));
    // Asks only for the absence of 79; other messages about the failed write are allowed.
    EXPECT_FALSE(messages->shownIds().contains(79));
}

// Works on strings alone, so it needs neither the suite home nor the fake programs.
TEST(DocTypesText, CommandLinesShownAndSplitAsTheUserSeesThem)
{
    EXPECT_EQ(sections::JoinCommandLine("gedit", "%s"), "gedit %s");
    // A program path with blanks is put in quotes. Arguments made up only of blanks still get the
    // place for the file added, here after two blanks.
    EXPECT_EQ(sections::JoinCommandLine("/opt/My Office/bin/writer", "  "), "\"/opt/My Office/bin/writer\"  %s");
    QString program, arguments;
    // Blanks around the line and the quotes around the program go away; the rest is kept as one
    // string of arguments and not split further.
    sections::SplitCommandLine("  \"/opt/My Office/writer\" -o %s ", program, arguments);
    EXPECT_EQ(program, "/opt/My Office/writer");
    EXPECT_EQ(arguments, "-o %s");
    // The variables still hold the earlier result, so this also checks that the arguments are
    // emptied when the line has none.
    sections::SplitCommandLine("evince", program, arguments);
    EXPECT_EQ(program, "evince");
    EXPECT_EQ(arguments, "");
}

} // namespace
