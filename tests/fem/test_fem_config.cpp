// The FEM section's configuration: loading dsfem.cfg into the menu, the state table and the tool
// bar, with every diagnostic; the look-ups of the view; the default file of the suite home.
#include "fem/Femdctmp.h"

#include "app/TemplateSlots.h"
#include "suite/positions/FemLibrary.h"

#include "base/Diagnostics.h"
#include "base/CodePage.h"
#include "base/IniDocument.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A suite home in a temporary folder, set as the suite root while the object lives. The root is
// one shared setting: a second Home takes it over, and the destructor clears it instead of putting
// an earlier one back.
struct Home {
    QTemporaryDir dir;
    Home()
    {
        suite::setSuiteRootOverride(dir.path());
        QString error;
        EXPECT_TRUE(suite::makeSuiteHome(dir.path(), &error)) << error.toStdString();
        // Whatever making the home has recorded is dropped here, so that a test sees the
        // diagnostics of its own steps.
        suite::diagnostics::clearRecorded();
    }
    ~Home() { suite::setSuiteRootOverride(QString()); }
    QString cfgPath() const { return dir.path() + "/dossier/dsfem.cfg"; }
    // Has to run before the test makes its CFemDocTemplate, because the checks look at the
    // configuration which that template loaded.
    void write(const QByteArray& text) const { testsupport::writeAll(cfgPath(), text); }
};

// The position menu (the "КЭ-&модель" popup) as text: "id title" per item, "-" for a separator.
QString positionMenu(const QList<CMenuEntry>& menu)
{
    QStringList out;
    // Entries of level 0 are the captions of the menu bar: each one ends the popup before it and
    // decides whether the entries after it are printed.
    bool inside = false;
    for (const CMenuEntry& e : menu) {
        if (e.level == 0) {
            inside = e.text == QStringLiteral("КЭ-&модель");
            continue;
        }
        if (!inside || e.level != 1) continue;
        // Id 0 is a separator when the text is null and a caption without a command, such as
        // "Viewer", when it is not. An item with an id but a null text prints as "*", so "32788 *"
        // is a reserved place that got no title.
        if (e.id == 0)
            out << (e.text.isNull() ? QStringLiteral("-") : e.text);
        else
            out << QStringLiteral("%1 %2").arg(e.id).arg(e.text.isNull() ? "*" : e.text);
    }
    return out.join(" | ");
}

// A state item holds an index into Items() and a command number. The index is resolved to the
// item's name, so it must be valid; the number is printed as stored, without a range check. A
// state that lost its items prints as "E=".
QString stateTable(const CFemConfiguration& c)
{
    QStringList out;
    for (const FemState& s : c.States()) {
        QStringList items;
        for (const FemStateItem& si : s.items) items << QStringLiteral("%1(%2)").arg(c.Items()[si.item].name).arg(si.command);
        out << s.name + '=' + items.join(',');
    }
    return out.join(' ');
}

QStringList diagnostics()
{
    QStringList out;
    // Records of other units are passed over. The form is "text|detail", and the outer trim also
    // cuts blanks at the end of the detail.
    for (const DiagnosticRecord& d : suite::diagnostics::recorded())
        if (d.unit == QLatin1String("Femdctmp")) out << QString(d.text.trimmed() + '|' + d.detail1).trimmed();
    return out;
}

// Builds one node section. node("Calc", "Calc", 2) gives Titel=Calc, Cmd(0)=tool Calc 0,
// Hilfe(0)=help Calc 0 and the same pair for 1, so the text of a command tells which node and
// index it came from.
QByteArray node(const QString& name, const QString& title, int commands = 1)
{
    QString text = QStringLiteral("[Menu_FEM\\%1]\n").arg(name);
    // A null title leaves the key out, as the "node without title" case needs; an empty one would
    // still write "Titel=".
    if (!title.isNull()) text += "Titel=" + title + '\n';
    for (int i = 0; i < commands; ++i) text += QStringLiteral("Cmd(%1)=tool %2 %1\nHilfe(%1)=help %2 %1\n").arg(i).arg(name);
    return text.toUtf8();
}

// One configuration text and what loading it must leave behind. A null menu stands for the list of
// 25 titles that the test builds at run time.
struct LoaderCase {
    const char* what;
    QByteArray cfg;
    const char* menu;        // the position menu after loading
    const char* states;
    // Menu ids behind the New, Edit and Calc buttons, in this order; 0 is a button without an
    // item.
    std::array<int, 3> toolbar;
    QStringList diagnostics;
};

TEST(FemConfiguration, LoadsMenuStatesAndToolbarWithItsDiagnostics)
{
    // One node more than there are reserved places: N0 to N24 get an id, N25 must be reported.
    QByteArray nodes26;
    for (int i = 0; i < 26; ++i) nodes26 += node(QStringLiteral("N%1").arg(i), QStringLiteral("T%1").arg(i));
    // These entries follow the reserved places whatever was loaded.
    const QString tail = QStringLiteral("- | 32817 * | Viewer");
    QStringList all25;
    for (int i = 0; i < 25; ++i) all25 << QStringLiteral("%1 T%2").arg(CFemConfiguration::kReservedIds[size_t(i)]).arg(i);

    // Ids go to the nodes in file order and a node without a title uses none up, so "C" gets
    // 32789, not 32790. In state items blanks and a missing ")" are accepted, "Calc(" is reported
    // and becomes command 0, and an item without an index or with an unknown name is dropped while
    // its state stays. A plain entry in [Menu_FEM] ends the reading of nodes, so the "New" after
    // it is not loaded.
    const QList<LoaderCase> cases = {
        {"three nodes",
         node("New", " &Neu ") + node("Edit", "Edit") + node("Calc", "Calc", 2)
             + "[MenuStatus_FEM]\nEmptyProjectState=New(0)\nBerechnet=Calc(1), Edit(0)\n[Toolbar_FEM]\nNew=New\nEdit=Edit\nCalc=Calc\n",
         "32788 &Neu | 32789 Edit | 32790 Calc | - | 32817 * | Viewer", "EmptyProjectState=New(0) Berechnet=Calc(1),Edit(0)",
         {32788, 32789, 32790}, {}},
        {"26 nodes", nodes26, nullptr, "", {0, 0, 0},
         {"Not enough menu item reserved in menu 'POSITION'|N25", "Error reading ini-file :|dsfem.cfg"}},
        {"node without title takes no place",
         node("A", "Ta") + node("B", QString()) + node("C", "Tc") + "[MenuStatus_FEM]\nS=A(0),C(0)\n",
         "32788 Ta | 32789 Tc | - | 32817 * | Viewer", "S=A(0),C(0)", {0, 0, 0},
         {"Error of reading Dsfem.cfg :|Menu_FEM"}},
        {"state item forms",
         node("Calc", "Calc", 2)
             + "[MenuStatus_FEM]\nA=Calc(1)\nB= Calc ( 1 ) \nC=Calc(1\nD=Calc(\nE=Calc\nF=Nope(0)\nG=Calc(0),,Calc(1)\ncalc=Calc(0)\n",
         "32788 Calc | - | 32817 * | Viewer",
         "A=Calc(1) B=Calc(1) C=Calc(1) D=Calc(0) E= F= G=Calc(0),Calc(1) calc=Calc(0)", {0, 0, 0},
         {"Syntax error in state item -|Calc(", "E|: Not found index in state item -", "Read states. Not found menu item -|Nope",
          "Empty state item in|G"}},
        {"tool bar names an unknown item", node("New", "New") + "[MenuStatus_FEM]\nS=New(0)\n[Toolbar_FEM]\nNew=Nope\nCalc=New\n",
         "32788 New | - | 32817 * | Viewer", "S=New(0)", {0, 0, 32788},
         {"Tool-bar button names no menu item:|New"}},
        {"plain entry before the nodes", "[Menu_FEM]\nstray=1\n" + node("New", "New") + "[MenuStatus_FEM]\n",
         "- | 32817 * | Viewer", "", {0, 0, 0}, {"Menu items end at an entry that is no node:|Menu_FEM"}},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home per case starts with an empty diagnostics list. It is declared before the
        // template and so outlives it.
        Home home;
        home.write(c.cfg);
        CFemDocTemplate docTemplate;
        const CFemConfiguration& config = docTemplate.Configuration();
        const QString menu = c.menu ? QString::fromUtf8(c.menu) : all25.join(" | ") + " | " + tail;
        EXPECT_EQ(positionMenu(docTemplate.MenuLayout()).toStdString(), menu.toStdString());
        EXPECT_EQ(stateTable(config).toStdString(), std::string(c.states));
        EXPECT_EQ(config.Toolbar(), c.toolbar);
        EXPECT_EQ(diagnostics(), c.diagnostics);
    }
}

TEST(FemConfiguration, MissingOrUnreadableFileKeepsTheReservedItems)
{
    Home home;
    QFile::remove(home.cfgPath());
    CFemDocTemplate missing;
    EXPECT_FALSE(missing.Configuration().IsLoaded());
    EXPECT_EQ(diagnostics(), QStringList{"Not found file:|dsfem.cfg"});
    const QString menu = positionMenu(missing.MenuLayout());
    EXPECT_TRUE(menu.startsWith("32788 * | 32789 *")) << menu.toStdString();
    // 25 reserved items, the separator, 32817 and "Viewer" make 28 entries, hence 27 bars.
    EXPECT_EQ(menu.count('|'), 27);
    // With nothing loaded these look-ups answer false or 0 instead of failing.
    EXPECT_FALSE(missing.Configuration().IsCommandEnabled(QString(), 32788));
    EXPECT_EQ(missing.Configuration().GetToolbarMenuId(CFemConfiguration::ToolbarNew), 0);
    QString line;
    EXPECT_FALSE(missing.Configuration().GetStateDefaultCommand("Berechnet", line));

    // A file larger than any configuration is there but cannot be read (also as root).
    suite::diagnostics::clearRecorded();
    QFile big(home.cfgPath());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is enough; resizing sets the length without writing contents.
    ASSERT_TRUE(big.resize(suite::IniDocument::maxFileSize + 1));
    big.close();
    CFemDocTemplate unreadable;
    EXPECT_FALSE(unreadable.Configuration().IsLoaded());
    EXPECT_EQ(diagnostics(), QStringList{"Can not read file:|dsfem.cfg"});
    QFile::remove(home.cfgPath());
}

TEST(FemConfiguration, ReadsAWindows1251File)
{
    Home home;
    home.write(platform::encodeWindows1251(QStringLiteral("[Menu_FEM\\Calc]\nTitel=Р&асчёт\nCmd(0)=tool\n[MenuStatus_FEM]\nS=Calc(0)\n")));
    CFemDocTemplate docTemplate;
    // An assertion, because the next line indexes the list.
    ASSERT_EQ(docTemplate.Configuration().Items().size(), 1);
    EXPECT_EQ(docTemplate.Configuration().Items()[0].title, QStringLiteral("Р&асчёт"));
}

TEST(FemConfiguration, LookUpsCompareExactlyAndRepairAnIndexForGood)
{
    Home home;
    // Calc has the commands 0 and 1, so Calc(7) is out of range. Loading keeps the 7; it is found
    // when the state is looked up.
    home.write(node("Calc", "Calc", 2) + node("Edit", "Edit")
               + "[MenuStatus_FEM]\nEmptyProjectState=Edit(0)\nCalc=Calc(7), Edit(0)\nFehler=Calc(1)\n");
    CFemDocTemplate docTemplate;
    CFemConfiguration& c = docTemplate.Configuration();
    suite::diagnostics::clearRecorded();

    QString line;
    // The default command is that of the state's first item, Calc(7). The look-up reports the
    // index, sets it to 0 and answers with command 0.
    EXPECT_TRUE(c.GetStateDefaultCommand("Calc", line));
    EXPECT_EQ(line, "tool Calc 0");
    EXPECT_EQ(diagnostics(), QStringList{"ERROR: Cmd Index over range. State name -|Calc"});
    suite::diagnostics::clearRecorded();
    EXPECT_EQ(c.GetStateCommand("Calc", 32788), "tool Calc 0");
    EXPECT_TRUE(diagnostics().isEmpty());   // repaired for good

    // Unknown and differently spelt states are the empty state.
    EXPECT_TRUE(c.IsCommandEnabled("calc", 32789));
    EXPECT_FALSE(c.IsCommandEnabled("calc", 32788));
    EXPECT_TRUE(c.IsCommandEnabled("Calc", 32788));
    EXPECT_EQ(c.GetStateCommand("Fehler", 32788), "tool Calc 1");
    QString help;
    EXPECT_TRUE(c.GetStateCommandHelp("Fehler", 32788, help));
    EXPECT_EQ(help, "help Calc 1");
    // The null state is the empty state too, which has no item for 32788. The single record
    // expected next also shows that the look-ups since the last clearing reported nothing.
    EXPECT_EQ(c.GetStateCommand(QString(), 32788), QString());
    EXPECT_EQ(diagnostics(), QStringList{"StateElem not found|"});
    EXPECT_EQ(c.GetToolbarMenuId(1), 0);
    // The two nodes took 32788 and 32789; 32790 is reserved but has no node, which counts as no
    // item.
    EXPECT_TRUE(c.HasMenuItem(32789));
    EXPECT_FALSE(c.HasMenuItem(32790));

    // Without EmptyProjectState an unknown state has no commands.
    Home other;
    other.write(node("Calc", "Calc") + "[MenuStatus_FEM]\nCalc=Calc(0)\n");
    CFemDocTemplate second;
    suite::diagnostics::clearRecorded();
    EXPECT_EQ(second.Configuration().GetStateCommand("Neu", 32788), QString());
    EXPECT_EQ(diagnostics(), QStringList{"State not found :|Neu"});
}

TEST(FemConfiguration, TheDefaultFileReachesHomesMadeEarlierAndAnEditedOneStays)
{
    Home home;
    const QString path = home.cfgPath();
    ASSERT_TRUE(QFile::exists(path));   // registered with the home
    QFile::remove(path);                 // a home of an earlier version has none
    QString error;
    // Making a home again adds a missing default file; the second half of the test shows that it
    // leaves an existing one as it is.
    ASSERT_TRUE(suite::makeSuiteHome(home.dir.path(), &error));
    EXPECT_EQ(testsupport::readAll(path), fem::DefaultConfiguration());
    testsupport::writeAll(path, "; mine\n");
    ASSERT_TRUE(suite::makeSuiteHome(home.dir.path(), &error));
    EXPECT_EQ(testsupport::readAll(path), QByteArray("; mine\n"));

    // The default reads cleanly: 4 items, 5 states, 3 buttons.
    QFile::remove(path);
    ASSERT_TRUE(suite::makeSuiteHome(home.dir.path(), &error));
    suite::diagnostics::clearRecorded();
    CFemDocTemplate docTemplate;
    EXPECT_EQ(docTemplate.Configuration().Items().size(), 4);
    EXPECT_EQ(docTemplate.Configuration().States().size(), 5);
    EXPECT_EQ(docTemplate.Configuration().Toolbar(), (std::array<int, 3>{32788, 32789, 32790}));
    EXPECT_TRUE(diagnostics().isEmpty()) << diagnostics().join('\n').toStdString();
}

TEST(FemConfiguration, TheSlotStartsTheLibraryFirst)
{
    const CTemplateSlot* fem = nullptr;
    // The slot is found by its section type, so its place in the table does not matter.
    for (const CTemplateSlot& slot : templateSlots())
        if (slot.sectionType == 4) fem = &slot;
    ASSERT_TRUE(fem && fem->create && fem->needsLibrary && fem->initLibrary);
    EXPECT_EQ(fem->initFailureMessage, 69);
    EXPECT_TRUE(fem->initLibrary());
    dsfe_SetInitFailure(true);
    // An expectation, not an assertion: the test must go on to the next line, or the simulated
    // failure would stay switched on for later tests.
    EXPECT_FALSE(fem->initLibrary());   // message 69, and the type is not registered
    dsfe_SetInitFailure(false);
}

} // namespace
