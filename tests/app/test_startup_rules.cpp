// The rules of the command line and of the settings that start-up reads and the main window writes.
#include "app/Dossier.h"
#include "app/TemplateSlots.h"
#include "app/WindowPlacement.h"
#include "archive/PackedProjDoc.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "suite/projects/ProjectServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QRect>
#include <QTemporaryDir>

using app::WinRect;

// Checks the rules for the command line and the stored settings without starting the program:
// window rectangles and states, the backup folder, switches, document templates and the
// installation root. The rules are mostly tested as tables whose rows are independent, each row
// giving an input and the result expected from one function. Where a setting is both read and
// written, the two directions are checked against each other, because the next start reads what
// the last one stored. The template and installation tests also build real objects or files.
TEST(WindowRect, CheckKeepsOrMovesTheStoredRectangle)
{
    const QSize screen(1000, 800);
    struct Case {
        const char* what;
        WinRect stored;
        WinRect expected;
    };
    // A rectangle is given as left, top, right, bottom. Edges are ordered and the minimum size of
    // 100 by 70 applied before the check against the screen: 950 to 960 grows to 1050 and only
    // then counts as off the screen. Each axis is treated alone. One that does not fit starts at a
    // tenth of the screen and is a third of it long: 1000 gives 100 and 100 + 333 = 433, 800 gives
    // 80 and 80 + 266 = 346.
    const Case cases[] = {
        {"inside stays", {10, 20, 510, 420}, {10, 20, 510, 420}},
        {"10 wide gets the minimum width", {50, 50, 60, 400}, {50, 50, 150, 400}},
        {"flat gets the minimum height", {50, 50, 400, 60}, {50, 50, 400, 120}},
        {"reversed edges are put in order", {510, 420, 10, 20}, {10, 20, 510, 420}},
        {"partly off to the right", {800, 20, 1200, 420}, {100, 20, 433, 420}},
        {"off to the left", {-50, 20, 300, 420}, {100, 20, 433, 420}},
        {"right edge on the last column stays", {0, 0, 999, 799}, {0, 0, 999, 799}},
        {"right edge one past the screen moves", {0, 0, 1000, 400}, {100, 0, 433, 400}},
        {"below the screen", {10, 700, 510, 900}, {10, 80, 510, 346}},
        {"off both ways", {-500, -500, -10, -10}, {100, 80, 433, 346}},
        {"minimum width pushes it off the screen", {950, 10, 960, 300}, {100, 10, 433, 300}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::CheckWindowRect(c.stored, screen), c.expected) << c.what;
}

TEST(WindowRect, SystemMinimumCountsOnlyAboveTheFloor)
{
    const QSize screen(1000, 800);
    EXPECT_EQ(app::CheckWindowRect({10, 10, 20, 20}, screen, QSize(50, 30)), (WinRect{10, 10, 110, 80}));
    EXPECT_EQ(app::CheckWindowRect({10, 10, 20, 20}, screen, QSize(200, 150)), (WinRect{10, 10, 210, 160}));
}

TEST(WorkArea, ASectionWindowOpensInsideTheWorkAreaAndBesideTheWindowsThere)
{
    // The places of the windows are relative to the work area, whose corner is 0, 0.
    const QSize area(900, 500);
    const QPoint step(24, 24);
    const QSize minimum(200, 120);
    struct Case {
        const char* what;
        QRect wanted;
        QList<QRect> others;
        QRect expected;
    };
    // A size that fits is kept and the window moved back inside: 900 - 400 = 500 and 500 - 300 =
    // 200. After a step aside the window is cut instead, 900 - 24 = 876, since moving it back
    // would put it on the occupied corner again. The step repeats while another window has the
    // same corner. From 380 it leads to 404, where only 96 of the minimum height of 120 remain, so
    // the window returns to the top corner.
    const Case cases[] = {
        {"no place of its own: the whole area", QRect(), {}, QRect(0, 0, 900, 500)},
        {"a place inside stays", QRect(40, 30, 500, 300), {}, QRect(40, 30, 500, 300)},
        {"taller than the area is cut at the bottom", QRect(0, 0, 640, 560), {}, QRect(0, 0, 640, 500)},
        {"over another one moves on and is cut", QRect(0, 0, 900, 500), {QRect(0, 0, 900, 500)},
         QRect(24, 24, 876, 476)},
        {"over two moves on twice", QRect(0, 0, 900, 500), {QRect(0, 0, 900, 500), QRect(24, 24, 876, 476)},
         QRect(48, 48, 852, 452)},
        {"the same corner only counts, not an overlap", QRect(10, 10, 300, 200), {QRect(0, 0, 900, 500)},
         QRect(10, 10, 300, 200)},
        {"a place of a larger screen comes back whole", QRect(1500, 900, 400, 300), {}, QRect(500, 200, 400, 300)},
        {"a corner above the area", QRect(-50, -20, 300, 200), {}, QRect(0, 0, 300, 200)},
        {"no room left below: back to the corner", QRect(0, 380, 300, 120), {QRect(0, 380, 300, 120)},
         QRect(0, 0, 300, 120)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::PlaceInWorkArea(c.wanted, area, c.others, step, minimum), c.expected) << c.what;
}

TEST(WindowRect, StoredAsLeftRightBottomTopAndOnlyWithFourNumbers)
{
    WinRect rect;
    // The stored order differs from that of WinRect: bottom comes before top. Here 420 is the
    // bottom and 20 the top; mixing up the two orders would turn the window upside down.
    ASSERT_TRUE(app::WindowRectFromNumbers({10, 510, 420, 20}, rect));
    EXPECT_EQ(rect, (WinRect{10, 20, 510, 420}));
    EXPECT_EQ(app::WindowRectToNumbers(rect), (QList<long>{10, 510, 420, 20}));
    for (const QList<long>& numbers : {QList<long>{}, QList<long>{1, 2, 3}, QList<long>{1, 2, 3, 4, 5}})
        EXPECT_FALSE(app::WindowRectFromNumbers(numbers, rect)) << numbers.size();
}

TEST(WindowState, OnlyNormalAndMaximisedAreRead_EverythingButNormalIsWrittenAsMaximised)
{
    EXPECT_EQ(app::ShowStateFromSetting(1, app::ShowMaximized), app::ShowNormal);
    EXPECT_EQ(app::ShowStateFromSetting(3, app::ShowNormal), app::ShowMaximized);
    for (long ignored : {0L, 2L, 4L, -1L}) EXPECT_EQ(app::ShowStateFromSetting(ignored, app::ShowNormal), app::ShowNormal);
    EXPECT_EQ(app::ShowStateToSetting(app::ShowNormal), 1);
    // A window closed while minimised is stored as 3, so the next start shows it maximised and not
    // hidden away.
    EXPECT_EQ(app::ShowStateToSetting(app::ShowMinimized), 3);
    EXPECT_EQ(app::ShowStateToSetting(app::ShowMaximized), 3);
}

TEST(BackupFolder, DriveGetsASeparatorAndATrailingSeparatorIsStoredAsBlank)
{
    struct Case {
        const char* stored;
        const char* read;
    };
    // A bare drive gets its separator when read, because "C:" alone does not name the root folder
    // of the drive. A trailing blank is taken off, and an empty setting stays empty.
    for (const Case& c : {Case{"C:", "C:/"}, Case{"/srv/archive", "/srv/archive"}, Case{"/srv/archive ", "/srv/archive"},
                          Case{"", ""}})
        EXPECT_EQ(app::BackupDirFromSetting(c.stored), c.read) << c.stored;
    struct Write {
        const char* folder;
        const char* stored;
    };
    // Either kind of trailing separator is replaced by a blank. The lone "/" is the exception:
    // stored as a blank it would read back as no folder at all. The round trip below goes from
    // "C:/" to "C: " and, with the blank removed and the separator added, back to "C:/".
    for (const Write& w : {Write{"/srv/archive/", "/srv/archive "}, Write{"C:\\", "C: "}, Write{"/srv/archive", "/srv/archive"},
                           Write{"/", "/"}})
        EXPECT_EQ(app::BackupDirToSetting(w.folder), w.stored) << w.folder;
    // What is written reads back as the same folder.
    EXPECT_EQ(app::BackupDirFromSetting(app::BackupDirToSetting("C:/")), "C:/");
}

TEST(CommandLine, ParseParam)
{
    struct Step {
        const char* param;
        bool isSwitch;
        bool isLast;
    };
    struct Case {
        std::vector<Step> steps;
        int command;
        const char* file;
    };
    // A file takes effect only with the last parameter, so "/p/a" not marked as last leaves
    // nothing, and of two files the last one wins. The switch n needs a file after it to count.
    // Switch names ignore case and unknown ones are skipped. A registration switch keeps its
    // command even when a file follows, though the file name is still stored.
    const Case cases[] = {
        {{}, CDossierCmdInfo::Nothing, ""},
        {{{"/p/proj", false, true}}, CDossierCmdInfo::Open, "/p/proj"},
        {{{"/p/a", false, false}, {"/p/b", false, true}}, CDossierCmdInfo::Open, "/p/b"},
        {{{"/p/a", false, false}}, CDossierCmdInfo::Nothing, ""},
        {{{"n", true, false}, {"/p/New.qvp", false, true}}, CDossierCmdInfo::NewFromMarker, "/p/New.qvp"},
        {{{"N", true, true}}, CDossierCmdInfo::Nothing, ""},
        {{{"RegSrv", true, true}}, CDossierCmdInfo::Register, ""},
        {{{"UNREGSRV", true, true}}, CDossierCmdInfo::Unregister, ""},
        {{{"verbose", true, true}}, CDossierCmdInfo::Nothing, ""},
        {{{"regsrv", true, false}, {"/p/x", false, true}}, CDossierCmdInfo::Register, "/p/x"},
    };
    for (const Case& c : cases) {
        // ParseParam collects its state over several calls, so each case needs a new object.
        CDossierCmdInfo info;
        for (const Step& s : c.steps) info.ParseParam(s.param, s.isSwitch, s.isLast);
        // back() may not be called on an empty vector, and the first case has no steps, hence the
        // test before it.
        EXPECT_EQ(info.m_nShellCommand, c.command) << (c.steps.empty() ? "" : c.steps.back().param);
        EXPECT_EQ(info.m_strFileName, c.file);
    }
}

TEST(CommandLine, SlashStartsASwitchOnlyBeforeASwitchName)
{
    struct Case {
        QStringList args;
        int command;
        const char* file;
    };
    // On this platform a slash also begins an absolute path, so the whole word after it has to be
    // a switch name: "/n" is a switch, but "/nx" opens a file of that name. A leading "-" works
    // the same way for the known switches.
    const Case cases[] = {
        {{"/home/user/Projekt"}, CDossierCmdInfo::Open, "/home/user/Projekt"},
        {{"/n", "/tmp/Neu.qvp"}, CDossierCmdInfo::NewFromMarker, "/tmp/Neu.qvp"},
        {{"-n", "/tmp/Neu.qvp"}, CDossierCmdInfo::NewFromMarker, "/tmp/Neu.qvp"},
        {{"/regsrv"}, CDossierCmdInfo::Register, ""},
        {{"-UnRegSrv"}, CDossierCmdInfo::Unregister, ""},
        {{"/N"}, CDossierCmdInfo::Nothing, ""},
        {{"/nx"}, CDossierCmdInfo::Open, "/nx"},
    };
    for (const Case& c : cases) {
        CDossierCmdInfo info;
        info.ParseCommandLine(c.args);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.m_strFileName, c.file) << c.args.join(' ').toStdString();
    }
}

TEST(Templates, RegistrationOrderAndDocumentStrings)
{
    QList<int> ids;
    for (const CTemplateSlot& slot : templateSlots()) ids.append(slot.resourceId);
    // The order is part of the rule, not just the set: shell registration takes its templates by
    // position from the start of this list.
    EXPECT_EQ(ids, (QList<int>{82, 88, 92, 4, 108, 141, 109}));
    const QString project = QString::fromUtf8(templateSlots()[0].documentString);
    // Fields are counted from 0. Numbers 4, 5 and 6 are the extension, the type's key and its
    // readable name, the same three texts that registration writes to the registry store.
    EXPECT_EQ(documentStringField(project, 4), ".qvp");
    EXPECT_EQ(documentStringField(project, 5), "qv.Projekt");
    EXPECT_EQ(documentStringField(project, 6), "qv-Projekt");
    EXPECT_EQ(documentStringField(QString::fromUtf8(templateSlots()[6].documentString), 6), "Veltra документ");
    EXPECT_EQ(documentStringField(project, 9), "");
}

TEST(PackedArchiveTemplates, BothArchiveKindsHaveATemplateThatOpensNoSection)
{
    int found = 0;
    for (const CTemplateSlot& slot : templateSlots()) {
        if (slot.resourceId != 88 && slot.resourceId != 92) continue;
        // Counting the hits keeps the test from passing when neither template is in the list.
        ++found;
        ASSERT_NE(slot.create, nullptr);
        EXPECT_EQ(documentStringField(slot.documentString, 4), slot.resourceId == 88 ? ".dsb" : ".dsp");
        EXPECT_EQ(documentStringField(slot.documentString, 6), "qv Dossier backup");
        std::unique_ptr<CSectionTemplate> made = slot.create();
        auto* packed = dynamic_cast<CProjDocTemplate*>(made.get());
        ASSERT_NE(packed, nullptr);
        QObject* document = nullptr;
        // The answer 0 means that this template does not claim the section, even for the project
        // type.
        EXPECT_EQ(packed->MatchSection(QvTypeProject, "/x", document), 0);
        // The test owns the document. It is declared after the template and therefore destroyed
        // before it.
        std::unique_ptr<CProjDoc> doc(packed->CreateNewDocument());
        ASSERT_NE(dynamic_cast<CPackedProjDoc*>(doc.get()), nullptr);
        // Opening succeeds although the folder does not exist, so it does not depend on anything
        // being there.
        EXPECT_TRUE(doc->OnOpenDocument("/nowhere", "P", "G"));
    }
    EXPECT_EQ(found, 2);
}

TEST(InstallationRoot, TheFolderAboveBinWhenItHoldsTheSuite)
{
    QTemporaryDir dir;
    const QString suiteRoot = dir.path() + "/Vireon";
    // qv.ini is what makes this folder a suite. The program file below it is never created, so the
    // answer comes from the path and this file alone.
    ASSERT_TRUE(testsupport::writeAll(suiteRoot + "/qv.ini", "[Gruppen]\n"));
    ASSERT_TRUE(testsupport::writeAll(dir.path() + "/usr/bin/dossier", ""));
    struct Case {
        QString program;
        QString root;
    };
    // Both conditions have to hold: the program's own folder is named exactly bin, and the folder
    // above it holds the suite. Every other case gives an empty root.
    const Case cases[] = {
        {suiteRoot + "/bin/dossier", suiteRoot},
        {dir.path() + "/usr/bin/dossier", ""},     // no suite there
        {suiteRoot + "/dossier", ""},              // not in a bin folder
        {suiteRoot + "/binaries/dossier", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CDossierApp::InstallationRootOf(c.program), c.root) << c.program.toStdString();
}
