/*
 * Checks a tree of named entries that is read from and written to INI-like text, where a section
 * such as [A\B] is a path through nested levels. treeFrom() fills a tree from bytes, bytesOf()
 * writes one out again, and outline() walks it to show its levels and order, so the tests can
 * compare a round trip both by bytes and by structure. A Tree owns its root and closes it at the
 * end of the scope, while handles of sub-trees point into that same tree. The tests with files
 * work in a temporary folder and also let the ini_ calls change a file between two tree passes.
 */
#include "base/CodePage.h"
#include "suite/settings/EnvTree.h"
#include "suite/settings/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// Lets a unique_ptr own the root, so the tree is closed on every way out of a test, also when a
// failed ASSERT returns early.
struct TreeCloser {
    void operator()(EnvNode* root) const { env_close(root); }
};
using Tree = std::unique_ptr<EnvNode, TreeCloser>;

Tree treeFrom(const QByteArray& text)
{
    Tree tree(env_open(0));
    qsizetype pos = 0;
    // The reader hands out one byte per call as 0 to 255, then -1 for the end. Without the cast to
    // unsigned char a byte of 0xFF could turn into -1 and end the input too early. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(env_read([&]() -> int { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; },
                       tree.get()),
              0);
    return tree;
}

QByteArray bytesOf(EnvHandle handle)
{
    QByteArray out;
    bool ended = false;
    // The sink receives the text byte by byte and then a negative value as the end mark, which
    // must not land in the output. Returning 0 tells env_write() to go on.
    EXPECT_EQ(env_write(
                  [&](int c) {
                      if (c < 0) ended = true;
                      else out.append(static_cast<char>(c));
                      return 0;
                  },
                  handle),
              0);
    // A writer that delivered all bytes but never announced the end would fail here.
    EXPECT_TRUE(ended);
    return out;
}

// One line per entry of a level and its sub-trees: "P key=value" or "S key", indented.
QString outline(EnvHandle handle, const QString& subtree = QString(), int depth = 0)
{
    QString text;
    QString key, value;
    EnvCursor cursor;
    // The cursor keeps the place within this level between the calls. Each recursion has its own
    // cursor, key and value, so walking a sub-tree does not disturb the level above it.
    for (int kind = env_get_first(handle, subtree, key, value, cursor); kind != EnvNone;
         kind = env_get_next(handle, subtree, key, value, cursor)) {
        text += QString(depth * 2, ' ');
        if (kind == EnvPlain) {
            text += "P " + key + '=' + value + '\n';
        } else {
            EXPECT_EQ(kind, EnvSubtree);
            text += "S " + key + '\n';
            // Paths are given from the handle, not from the current level: B found below A is
            // walked as "A\B". At the top the key stands alone, without a delimiter in front.
            const QString path = subtree.isEmpty() ? key : subtree + env_get_delimiter() + key;
            text += outline(handle, path, depth + 1);
        }
    }
    return text;
}

// Gives each test its own temporary folder, which is removed with the fixture.
class EnvTreeTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("tree.cfg")) const { return dir.path() + '/' + name; }
    QTemporaryDir dir;
};

TEST(EnvTree, ReadAndWrittenBackUnchangedByteForByte)
{
    // The cases mix line ends, spaces, comments, lines that are no entries, a byte order mark and
    // a missing last newline. All of it must survive, so a tree has to keep the text as read and
    // not only the keys and values.
    const QByteArray cases[] = {
        "; settings\r\n[Pfade]\r\n  Hilfe = C:\\qv\\  \r\n\r\n[Optionen]\r\nNewWindow=0\r\nunknown line\r\n",
        "top=1\n;@sub A\nafter=2\n[A]\na=1\n;@sub B\na2=2\n[A\\B]\nb=1\n[A\\C]\nc=1\n",
        "[A\\B]\nb=1\n[A]\na=1\n",        // a sub-tree's section before its parent's
        "[X\\Y\\Z]\nz=1\n",                // parents only through the path
        "[A]\nk=1\n[B]\n[a]\nk=2\n",       // the same name twice
        "[A]\nk=1\n[A\\B]\n[A\\B]\nx=2\n", // two sub-trees of one name
        "[ Menu_FEM \\ Calc ]\nTitel=Calc\nCmd(0)=run\nCmd(0)=again\n; end",
        "\xEF\xBB\xBF[A]\nk=\xD0\x96\n",
        "",
        "\n\n",
        "[]\nk=1\n[\nnot an entry\n",
        ";@sub A\nk=1\n",                 // an empty sub-tree placed by its marker alone
        ";@sub B\n;@sub B\n[B\\C]",       // two of them, the first holding a level
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.toStdString());
        Tree tree = treeFrom(text);
        EXPECT_EQ(bytesOf(tree.get()), text);
    }
}

TEST(EnvTree, LevelsOrderAndPathsAsRead)
{
    // The marker ";@sub A" gives A its place between top and after, although the section [A] comes
    // later in the text. B is placed before a2 in the same way. C has no marker and so follows the
    // entries of A, and D gets its parents from its path alone.
    Tree tree = treeFrom("top=1\n;@sub A\nafter=2\n[A]\na=1\n;@sub B\na2=2\n[A\\B]\nb=1\n[A\\C]\nc=1\n[A\\B\\D]\nd=1\n"
                         "[Menu_FEM]\nOld\\Titel=literal\n");
    EXPECT_EQ(outline(tree.get()), "P top=1\nS A\n  P a=1\n  S B\n    P b=1\n    S D\n      P d=1\n  P a2=2\n  S C\n"
                                   "    P c=1\nP after=2\nS Menu_FEM\n  P Old\\Titel=literal\n");
    QString value;
    // Path and key are found without regard to case, and the answer is the length of the value,
    // here 1 for "1".
    EXPECT_EQ(env_get_string(tree.get(), "a\\b", "D\\d", 1, value), 1);
    EXPECT_EQ(value, "1");
    EXPECT_GE(env_get_string(tree.get(), "Menu_FEM", "Old\\Titel", 1, value), 0);   // one name with the delimiter
    EXPECT_EQ(value, "literal");
    EnvHandle b = env_open_subenv(tree.get(), "A", "B");
    ASSERT_NE(b, nullptr);
    // How a path is split between the two arguments does not matter: "A" with "B" and "" with
    // "A\B" lead to the same node.
    EXPECT_EQ(env_open_subenv(tree.get(), "", "A\\B"), b);
    EXPECT_EQ(env_open_subenv(b, "", "D"), env_open_subenv(tree.get(), "A\\B", "D"));
    // There is a single B, so asking for its second occurrence gives null, as does a missing
    // parent.
    EXPECT_EQ(env_open_subenv(tree.get(), "A", "B", 2), nullptr);
    EXPECT_EQ(env_open_subenv(tree.get(), "missing", "B"), nullptr);
    env_close(b);   // a sub-tree handle only ends; the tree stays
    // The four are a, B, a2 and C: plain entries and sub-trees are counted together, and entries
    // of deeper levels are not.
    EXPECT_EQ(env_count_elements(tree.get(), "A", QString()), 4);
}

TEST(EnvTree, OccurrencesAndEnumerationAnswers)
{
    Tree tree(env_open(0));
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(env_put_long(tree.get(), "S", "Cmd", n, n * 10), 0);
    // With three entries present, 4 is the next free number; 5 would leave the fourth missing and
    // is refused.
    EXPECT_LT(env_put_long(tree.get(), "S", "Cmd", 5, 50), 0);   // no gap
    ASSERT_EQ(env_put_string(tree.get(), "S", "cmd", 2, "twenty"), 0);   // replace, key without case
    // The sub-tree shares its name with the plain entries and becomes the fourth occurrence, since
    // both kinds are numbered in one sequence.
    ASSERT_NE(env_create_subenv(tree.get(), "S", "Cmd"), nullptr);
    EXPECT_EQ(env_count_elements(tree.get(), "S", "CMD"), 4);
    EXPECT_EQ(env_count_elements(tree.get(), "S", QString()), 4);
    EXPECT_EQ(env_exist(tree.get(), "S", "Cmd", 4), EnvSubtree);
    EXPECT_EQ(env_exist(tree.get(), "S", "Cmd", 1), EnvPlain);
    EXPECT_EQ(env_exist(tree.get(), "S", "Cmd", 5), 0);

    QString key, value;
    struct Pos {
        int position;
        int answer;
        const char* key;
        const char* value;
    };
    // Positions count from 1, so 0 and 5 lie just outside the four entries.
    for (const Pos& p : {Pos{1, EnvPlain, "Cmd", "10"}, Pos{2, EnvPlain, "Cmd", "twenty"}, Pos{4, EnvSubtree, "Cmd", ""},
                         Pos{5, EnvNone, nullptr, nullptr}, Pos{0, EnvNone, nullptr, nullptr}}) {
        SCOPED_TRACE(p.position);
        // Both texts start with a filler, so the empty value expected at position 4 shows that a
        // sub-tree really clears the value.
        key = value = "unset";
        EXPECT_EQ(env_get_pos(tree.get(), "S", key, value, p.position), p.answer);
        if (p.key) {
            EXPECT_EQ(key, p.key);
            EXPECT_EQ(value, p.value);
        }
    }
    EnvCursor cursor;
    EXPECT_EQ(env_get_first(tree.get(), "missing", key, value, cursor), EnvNone);

    long number = 0;
    EXPECT_EQ(env_get_long(tree.get(), "S", "Cmd", 3, number), 0);
    EXPECT_EQ(number, 30);
    EXPECT_LT(env_get_long(tree.get(), "S", "Cmd", 2, number), 0);   // "twenty" is no number
    EXPECT_LT(env_get_long(tree.get(), "S", "Cmd", 4, number), 0);   // the fourth is a sub-tree

    // Later occurrences move up: once "twenty" is gone, 30 is the second Cmd and the sub-tree the
    // third.
    ASSERT_EQ(env_delete(tree.get(), "S", "Cmd", 2), 0);
    EXPECT_EQ(outline(tree.get(), "S"), "P Cmd=10\nP Cmd=30\nS Cmd\n");
    ASSERT_EQ(env_delete(tree.get(), "S", "Cmd", 0), 0);   // every occurrence
    EXPECT_EQ(env_count_elements(tree.get(), "S", QString()), 0);
    EXPECT_LT(env_delete(tree.get(), "S", "Cmd", 1), 0);
}

TEST(EnvTree, BuiltByCallsWrittenAndReadBack)
{
    // The document types file: plain entries and sub-tree entries interleave inside "Open".
    Tree tree(env_open(1));
    ASSERT_EQ(env_put_string(tree.get(), "New", "Brief", 1, "brief.dot"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Open", "doc", 1, "winword \"%s\""), 0);
    // Makes the sub-tree before its first entry is put, which fixes its place between doc and pdf.
    ASSERT_EQ(env_create_path(tree.get(), "Open\\txt"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Open", "txt\\CmdLine", 1, "kate %s"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Open", "txt\\Description", 1, "Текст"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Open", "pdf", 1, "okular"), 0);
    ASSERT_EQ(env_put_string(tree.get(), QString(), "Version", 1, "2"), 0);   // top level, after sub-trees
    const QString expected = "S New\n  P Brief=brief.dot\nS Open\n  P doc=winword \"%s\"\n  S txt\n    P CmdLine=kate %s\n"
                             "    P Description=Текст\n  P pdf=okular\nP Version=2\n";
    ASSERT_EQ(outline(tree.get()), expected);

    // In Open, pdf stands after the sub-tree txt, and Version stands after all sub-trees of the
    // top level. The text must carry these places too, or the outline read back would differ.
    const QByteArray text = bytesOf(tree.get());
    Tree again = treeFrom(text);
    EXPECT_EQ(outline(again.get()), expected);
    EXPECT_EQ(bytesOf(again.get()), text);
}

TEST(EnvTree, ChangesTouchOnlyTheirLines)
{
    // Only touched lines may change. Titel keeps the spaces around its equals sign but loses all
    // the old text after it, "; kept" included. Cmd(1) goes below Cmd(0), ahead of the blank line,
    // and the new lines take the CR LF ends of the text.
    const QByteArray before = "; FEM\r\n[Menu_FEM\\Calc]\r\nTitel = Old  ; kept\r\nCmd(0)=run\r\n\r\n; states\r\n[MenuStatus_FEM]\r\n"
                              "EmptyProjectState=Calc(0)\r\n";
    Tree tree = treeFrom(before);
    ASSERT_EQ(env_put_string(tree.get(), "Menu_FEM", "Calc\\Titel", 1, "Расчёт"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Menu_FEM", "Calc\\Cmd(1)", 1, "again"), 0);
    ASSERT_EQ(env_put_string(tree.get(), "Menu_FEM", "Calc\\Cmd(0)", 1, "run"), 0);   // same value: line kept
    ASSERT_NE(env_create_subenv(tree.get(), "Menu_FEM", "Edit"), nullptr);
    ASSERT_EQ(env_put_string(tree.get(), "Menu_FEM\\Edit", "Titel", 1, "Edit"), 0);
    EXPECT_EQ(bytesOf(tree.get()), QString("; FEM\r\n[Menu_FEM\\Calc]\r\nTitel = Расчёт\r\nCmd(0)=run\r\nCmd(1)=again\r\n\r\n"
                                           "; states\r\n\r\n[Menu_FEM\\Edit]\r\nTitel=Edit\r\n[MenuStatus_FEM]\r\n"
                                           "EmptyProjectState=Calc(0)\r\n")
                                       .toUtf8());
    EXPECT_EQ(outline(tree.get(), "Menu_FEM"), "S Calc\n  P Titel=Расчёт\n  P Cmd(0)=run\n  P Cmd(1)=again\nS Edit\n"
                                               "  P Titel=Edit\n");
}

TEST(EnvTree, RefusesWhatTheTextCannotHold)
{
    Tree tree(env_open(0));
    // Each refused name or value would read back as something else: "k=v" as key k, ";k" as a
    // comment, and a value with a line break as two lines. Occurrence 0 is no place to put an
    // entry.
    EXPECT_LT(env_put_string(tree.get(), "A", "k=v", 1, "x"), 0);
    EXPECT_LT(env_put_string(tree.get(), "A", ";k", 1, "x"), 0);
    EXPECT_LT(env_put_string(tree.get(), "A", "", 1, "x"), 0);
    EXPECT_LT(env_put_string(tree.get(), "A", "k", 1, "two\nlines"), 0);
    EXPECT_LT(env_put_string(tree.get(), "A", "k", 0, "x"), 0);
    EXPECT_LT(env_put_string(nullptr, "A", "k", 1, "x"), 0);
    EXPECT_EQ(env_create_subenv(tree.get(), "A", ""), nullptr);
    // The level A does not exist either: a refused call must not leave behind the parents of its
    // entry.
    EXPECT_EQ(env_count_elements(tree.get(), QString(), QString()), 0);   // nothing half made
    QString value;
    EXPECT_LT(env_get_string(nullptr, "A", "k", 1, value), 0);
    EXPECT_EQ(env_open_subenv(nullptr, "A", "k"), nullptr);
}

TEST(EnvTree, StreamsWithLineEndsOfTheCaller)
{
    // The contents file: read with CR dropped, written with CR before every LF.
    const QByteArray file = "[P1]\r\nEnable=0\r\n[P1\\Before]\r\nC1=Текст\r\n";
    Tree tree(env_open(0));
    qsizetype pos = 0;
    // Skips each CR before looking for the end, so a CR as the last byte gives -1 and not a read
    // past the data.
    auto reader = [&]() -> int {
        while (pos < file.size() && file[pos] == '\r') ++pos;
        return pos < file.size() ? static_cast<unsigned char>(file[pos++]) : -1;
    };
    ASSERT_EQ(env_read(reader, tree.get()), 0);
    long enabled = 1;
    ASSERT_EQ(env_get_long(tree.get(), "P1", "Enable", 1, enabled), 0);
    EXPECT_EQ(enabled, 0);
    EnvHandle line = env_create_subenv(tree.get(), "P1", "Before@2");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(env_put_string(line, QString(), "C1", 1, "zwei"), 0);
    env_close(line);

    QByteArray out;
    ASSERT_EQ(env_write(
                  [&](int c) {
                      // Puts a CR before every LF and adds nothing for the negative end mark.
                      if (c == '\n') out.append('\r');
                      if (c >= 0) out.append(static_cast<char>(c));
                      return 0;
                  },
                  tree.get()),
              0);
    EXPECT_EQ(out, QString("[P1]\r\nEnable=0\r\n[P1\\Before]\r\nC1=Текст\r\n\r\n[P1\\Before@2]\r\nC1=zwei\r\n").toUtf8());

    int calls = 0;
    // The sink accepts three bytes and refuses the fourth. No further call may follow, not even
    // the one for the end mark.
    EXPECT_LT(env_write([&](int) { return ++calls > 3 ? -1 : 0; }, tree.get()), 0);
    EXPECT_EQ(calls, 4);   // stops at the first failure
    // 300 is neither a byte nor an end mark, so the read fails.
    EXPECT_LT(env_read([] { return 300; }, tree.get()), 0);
}

TEST(EnvTree, SubtreeWrittenAloneAndReadBelowALevel)
{
    Tree tree = treeFrom("[A]\na=1\n[A\\B]\nb=1\n");
    EnvHandle a = env_open_subenv(tree.get(), "", "A");
    ASSERT_NE(a, nullptr);
    // Paths are written relative to the handle: below A the section [A\B] becomes [B].
    EXPECT_EQ(bytesOf(a), QByteArray("a=1\n\n[B]\nb=1\n"));
    // Reading into a filled level adds to it and keeps what is there. The top of the new text is A
    // itself, so x=1 lands after B, and [C] becomes A\C.
    ASSERT_EQ(env_read([s = QByteArray("x=1\n[C]\nc=1\n"), i = qsizetype(0)]() mutable -> int {
                  return i < s.size() ? s[i++] : -1;
              },
                       a),
              0);
    EXPECT_EQ(outline(tree.get()), "S A\n  P a=1\n  S B\n    P b=1\n  P x=1\n  S C\n    P c=1\n");
    Tree again = treeFrom(bytesOf(tree.get()));
    EXPECT_EQ(outline(again.get()), outline(tree.get()));
}

TEST_F(EnvTreeTest, OneFileForIniAndTreeCalls)
{
    // The program's settings file: the open-windows list is a tree, the rest INI.
    ASSERT_TRUE(writeAll(path("dossier.ini"), "; Dossier\n[Optionen]\nOpenLast=1\n\n[Geoeffnete]\n1=Old (G)\n2=Older (G)\n"
                                              "[Recent Datei]\nDatei1=P (G)\n"));
    Tree tree(env_open(0));
    ASSERT_EQ(env_read_file(path("dossier.ini"), tree.get()), 0);
    // Occurrence 0 removes the whole sub-tree with its entries. The first put below creates it
    // anew, so in the file it moves from before [Recent Datei] to after it.
    ASSERT_EQ(env_delete(tree.get(), QString(), "Geoeffnete", 0), 0);
    const QString key = "Geoeffnete" + env_get_delimiter();
    ASSERT_EQ(env_put_string(tree.get(), QString(), key + "1", 1, "P (G) : Расчёт"), 0);
    ASSERT_EQ(env_put_string(tree.get(), QString(), key + "2", 1, "Q (G)"), 0);
    ASSERT_EQ(env_write_file(path("dossier.ini"), tree.get()), 0);

    QString value;
    ASSERT_EQ(ini_read_string(path("dossier.ini"), "optionen", "OPENLAST", value), 0);
    EXPECT_EQ(value, "1");
    ASSERT_EQ(ini_read_string(path("dossier.ini"), "Geoeffnete", "2", value), 0);
    EXPECT_EQ(value, "Q (G)");
    // The INI calls change the file the tree has just written: one adds a key to an existing
    // section, the other a section at the end. The tree must then read both.
    ASSERT_EQ(ini_write_string(path("dossier.ini"), "Recent Datei", "Datei2", "Q (G)"), 0);
    ASSERT_EQ(ini_write_long(path("dossier.ini"), "Fenster", "FensterState", 3), 0);

    Tree reread(env_open(0));
    ASSERT_EQ(env_read_file(path("dossier.ini"), reread.get()), 0);
    EXPECT_EQ(env_count_elements(reread.get(), "Geoeffnete", QString()), 2);
    QString entry;
    EXPECT_EQ(env_get_pos(reread.get(), "Geoeffnete", value, entry, 1), EnvPlain);
    EXPECT_EQ(entry, "P (G) : Расчёт");
    EXPECT_EQ(env_get_string(reread.get(), "Recent Datei", "Datei2", 1, value), 5);
    const QByteArray written = readAll(path("dossier.ini"));
    // Writing a tree that was read and not changed gives the same bytes, also after the INI calls
    // have edited the file.
    ASSERT_EQ(env_write_file(path("dossier.ini"), reread.get()), 0);
    EXPECT_EQ(readAll(path("dossier.ini")), written);
    EXPECT_EQ(written, QString("; Dossier\n[Optionen]\nOpenLast=1\n\n[Recent Datei]\nDatei1=P (G)\nDatei2=Q (G)\n"
                               "\n[Geoeffnete]\n1=P (G) : Расчёт\n2=Q (G)\n\n[Fenster]\nFensterState=3\n")
                           .toUtf8());
}

TEST_F(EnvTreeTest, FileFailuresLeaveTheOldContent)
{
    Tree tree = treeFrom("[A]\nk=1\n");
    EXPECT_LT(env_read_file(path("missing.cfg"), tree.get()), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.cfg")));
    EXPECT_LT(env_read_file(path("folder.cfg"), tree.get()), 0);
    EXPECT_LT(env_write_file(path("folder.cfg"), tree.get()), 0);
    EXPECT_TRUE(QFileInfo(path("folder.cfg")).isDir());
    ASSERT_TRUE(writeAll(path("old.cfg"), "old"));
    // old.cfg is a file and not a folder, so nothing can be created below it, and its own content
    // must stay.
    EXPECT_LT(env_write_file(path("old.cfg") + "/x.cfg", tree.get()), 0);
    EXPECT_EQ(readAll(path("old.cfg")), QByteArray("old"));
    EXPECT_EQ(outline(tree.get()), "S A\n  P k=1\n");   // failed reads added nothing

    // A legacy file in the Windows code page is read and written back as UTF-8.
    ASSERT_TRUE(writeAll(path("legacy.cfg"), platform::encodeWindows1251(QStringLiteral("[Позиция]\nTitel=Балка\n"))));
    Tree legacy(env_open(0));
    ASSERT_EQ(env_read_file(path("legacy.cfg"), legacy.get()), 0);
    QString title;
    // Both names differ from the file in case, and they can match only if the Cyrillic bytes were
    // decoded correctly.
    ASSERT_GE(env_get_string(legacy.get(), "позиция", "titel", 1, title), 0);
    EXPECT_EQ(title, "Балка");
    ASSERT_EQ(env_write_file(path("legacy.cfg"), legacy.get()), 0);
    EXPECT_EQ(readAll(path("legacy.cfg")), QStringLiteral("[Позиция]\nTitel=Балка\n").toUtf8());
}

TEST(EnvTree, BinaryAndHugeInputNeitherCrashNorHang)
{
    QByteArray binary;
    // The multiplication wraps in 32 bits and its top byte is taken, which gives 65536 scattered
    // bytes, the same on each run.
    for (int i = 0; i < 1 << 16; ++i) binary.append(static_cast<char>((i * 2654435761u) >> 24));
    // One value of 2 MiB, and a section path made of 262144 delimiters with no name between them.
    QByteArray huge = "[A]\nk=" + QByteArray(2 * 1024 * 1024, 'x') + "\n[" + QByteArray(256 * 1024, '\\') + "]\n";
    // A path of 100000 names tests the depth. The loop then adds 3000 markers with sections 1 to
    // 100 names deep, all called a, so that slow searches among equal names would show.
    QByteArray deep = "[" + QByteArray("a\\").repeated(100000) + "]\nk=1\n";
    for (int i = 0; i < 3000; ++i) deep += ";@sub a\n[" + QByteArray("a\\").repeated(i % 100) + "a]\n";
    // The length 12 is given because the text holds zero bytes; without it the array would end
    // before the first one, after "[A\B".
    for (const QByteArray& text : {binary, huge, deep, QByteArray("[A\\B\0C]\nk=\0\n", 12)}) {
        Tree tree = treeFrom(text);
        // After any such input the tree must still accept an entry and bring it through writing
        // and reading.
        ASSERT_EQ(env_put_string(tree.get(), "Z", "z", 1, "1"), 0);
        Tree again = treeFrom(bytesOf(tree.get()));
        QString value;
        EXPECT_EQ(env_get_string(again.get(), "Z", "z", 1, value), 1);
    }
}

} // namespace
