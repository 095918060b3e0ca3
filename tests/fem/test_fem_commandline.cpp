// Expansion of the configured command lines: working folder, arguments, macros, folder search.
#include "fem/FemCommandLine.h"

#include "base/Diagnostics.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Command templates are expanded against settings, files and folders held in memory, which the
// context passes in as functions, so the expected results do not depend on the machine. The table
// test checks for each template the message number, the arguments, the working folder and the
// first relevant diagnostic; the second test covers message 8, missing program keys and overlong
// templates. The lookup tables are static, so the functions stay valid after the context is
// returned. Diagnostics gather in a shared recorder that must be cleared before each expansion
// whose entries are checked.
fem::CommandContext context(const QString& model)
{
    fem::CommandContext c;
    c.model = model;
    // The blanks and the asterisk are deliberate: an asterisk separates folder from command in a
    // template, but one that comes in through $DIR must not split anything.
    c.sectionFolder = "/p/My Projects/P1 *x/FEM";
    c.group = "Мосты";
    c.project = "P1";
    c.subFolder = "FEM";
    c.suiteRoot = "/suite";
    c.currentFolder = "/cwd";
    // The first exe value is a search list: only /b/tool exists, so /a is passed over. The
    // relative values bin and dossier are resolved against the suite root.
    static const QMap<QString, QString> qv = {
        {"RadezozAzuvuzi/exe", "/a;/b"}, {"RadezozAzuvuzi/start", "dossier"}, {"Lumen/exe", "bin"},
        {"Lumen/start", "/l/start"},     {"Nodalis/exe", ""},                 {"Nodalis/start", "/n/start"},
        {"Paths/Tools", "/tools"},
    };
    // A missing key gives nullopt and a key without a value, such as Nodalis/exe, an empty string;
    // $NEXE in the table leads to message 8.
    c.qvValue = [](const QString& s, const QString& k) -> std::optional<QString> {
        const auto it = qv.find(s + '/' + k);
        if (it == qv.end()) return std::nullopt;
        return *it;
    };
    static const QSet<QString> files = {"/b/tool", "/suite/bin/lt", "/tools/x"};
    static const QSet<QString> folders = {"/data", "/cwd/rel", "/p/My Projects/P1 *x/FEM"};
    c.exists = [](const QString& p) { return files.contains(p) || folders.contains(p); };
    c.isFolder = [](const QString& p) { return folders.contains(p); };
    return c;
}

struct Case {
    const char* templ;
    const char* model;
    const char* folder;      // expected working folder
    QStringList argv;
    int message;             // 0, 5 or 8
    const char* diagnostic;  // the first diagnostic of femview, "" none
};

TEST(FemCommandLine, ExpandsIntoFolderAndArguments)
{
    // In /data*b*c the first part is the folder, the second the command, and the rest is dropped.
    // Macro values go in after the line has been split, so a model name with quotes and blanks
    // stays one argument. An empty $POS vanishes when bare but remains as an empty argument when
    // quoted.
    const QList<Case> cases = {
        {"/data*$DSEXE/tool $POS", "MODEL", "/data", {"/b/tool", "MODEL"}, 0, ""},
        {"/data*$DSEXE\\tool $POS", "MODEL", "/data", {"/b/tool", "MODEL"}, 0, ""},
        {"tool $POS", "MODEL", "", {"tool", "MODEL"}, 0, ""},
        {"*tool", "", "", {"tool"}, 0, ""},
        {"**tool", "", "", {"tool"}, 0, ""},
        {"/data**tool", "", "/data", {"tool"}, 0, ""},
        {"/data*b*c", "", "/data", {"b"}, 0, ""},
        {"rel*tool", "", "/cwd/rel", {"tool"}, 0, ""},
        {".*tool", "", "", {"tool"}, 0, ""},
        {"tool $POS", "MY MODEL", "", {"tool", "MY MODEL"}, 0, ""},
        {"tool \"$POS\" --mode x", "A\" --evil \"", "", {"tool", "A\" --evil \"", "--mode", "x"}, 0, ""},
        {"tool $DIR", "", "", {"tool", "/p/My Projects/P1 *x/FEM"}, 0, ""},
        {"$DIR*tool $GR $PR $BG", "", "/p/My Projects/P1 *x/FEM", {"tool", "Мосты", "P1", "FEM"}, 0, ""},
        {"tool $POS", "", "", {"tool"}, 0, ""},
        {"tool \"$POS\"", "", "", {"tool", ""}, 0, ""},
        {"tool $XYZ", "", "", {"tool", "XYZ"}, 0, "Uncknown macro : "},
        {"tool a$$POS", "M", "", {"tool", "aM"}, 0, "Uncknown macro : "},
        {"$QV(Paths.Bin)/x", "", "", {}, 8, ""},
        {"$QV(Paths.Tools)/x", "", "", {"/tools/x"}, 0, ""},
        {"tool $QV Paths.Bin)", "", "", {"tool", "Paths.Bin)"}, 0, "Wrong $QV syntax, '(' expected: "},
        {"tool $QV(Paths Bin)", "", "", {"tool", "(Paths", "Bin)"}, 0, "Wrong $QV syntax, '.' expected: "},
        {"tool $QV(Paths.Bin", "", "", {"tool", "(Paths.Bin"}, 0, "Wrong $QV syntax, ')' expected: "},
        {"$NEXE/calc $POS", "M", "", {}, 8, ""},
        {"$LEXE/lt $LSTART $DSSTART", "", "", {"/suite/bin/lt", "/l/start", "/suite/dossier"}, 0, ""},
        {"/nowhere*tool", "", "", {"tool"}, 5, "Working folder not found:"},
        {"", "", "", {}, 0, ""},
        {"   *  ", "", "", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        suite::diagnostics::clearRecorded();
        const fem::ExpandedCommand e = fem::ExpandCommandLine(QString::fromUtf8(c.templ), context(QString::fromUtf8(c.model)));
        EXPECT_EQ(e.message, c.message);
        // Message 5 names the program in its arguments; argv and folder from the table are not
        // compared for it. The last branch takes message 8 and the templates that hold no command,
        // which must be refused.
        if (c.message == 5) {
            EXPECT_EQ(e.messageArgs, QStringList{"tool"});
        } else if (c.message == 0 && !c.argv.isEmpty()) {
            EXPECT_TRUE(e.refusal.isEmpty()) << e.refusal.toStdString();
            EXPECT_EQ(e.argv, c.argv);
            EXPECT_EQ(e.workingFolder, QString::fromUtf8(c.folder));
        } else {
            EXPECT_FALSE(e.refusal.isEmpty());
        }
        QString first;
        // Entries about unreadable settings are skipped so that they cannot hide the diagnostic
        // the case expects.
        for (const DiagnosticRecord& d : suite::diagnostics::recorded())
            if (d.unit == QLatin1String("femview") && d.text != QLatin1String("Failed to read qv.ini : ")) {
                first = d.text;
                break;
            }
        EXPECT_EQ(first.toStdString(), std::string(c.diagnostic));
    }
}

TEST(FemCommandLine, MessageEightNamesSectionAndKeyAndMissingProgramKeysAreReported)
{
    suite::diagnostics::clearRecorded();
    fem::CommandContext c = context("M");
    // If the missing value were simply left empty, this template would become /bin/sh. The
    // expansion must stop with message 8 and leave no arguments to run.
    const fem::ExpandedCommand e = fem::ExpandCommandLine("$QV(Paths.Bin)/bin/sh", c);
    EXPECT_EQ(e.message, 8);
    EXPECT_EQ(e.messageArgs, (QStringList{"Paths", "Bin"}));
    EXPECT_TRUE(e.argv.isEmpty());

    c.qvValue = [](const QString&, const QString&) -> std::optional<QString> { return std::nullopt; };
    suite::diagnostics::clearRecorded();
    fem::ExpandCommandLine("tool", c);
    int missing = 0;
    for (const DiagnosticRecord& d : suite::diagnostics::recorded())
        if (d.text == QLatin1String("Failed to read qv.ini : ")) ++missing;
    // Three programs with an exe and a start key each make six reports, although the template uses
    // none of their macros.
    EXPECT_EQ(missing, 6);

    // One character over the limit is enough for a refusal; the line is not shortened and run.
    const fem::ExpandedCommand longLine = fem::ExpandCommandLine(QString(fem::kMaxTemplateChars + 1, 'x'), context(""));
    EXPECT_FALSE(longLine.refusal.isEmpty());
    EXPECT_TRUE(longLine.argv.isEmpty());
}

} // namespace
