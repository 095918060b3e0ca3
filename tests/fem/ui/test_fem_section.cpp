// The FEM section as the program runs it, windowless: the models listed from their descriptors,
// the configured commands started through the real view on each road (menu item, tool bar,
// double click), the placer with scripted dialogs, the notifications and the refresh rule.
#include "sections/FolderWatcher.h"
#include "fem/Femdctmp.h"
#include "fem/Femdoc.h"
#include "fem/Femplace.h"
#include "fem/femview.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/SectionFixture.h"
#include "suite/positions/FemLibrary.h"
#include "suite/runtime/DdeApi.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "base/IniDocument.h"

#include <sys/file.h>

namespace {

const QByteArray kDescriptor = "[Menu]\nStatus=Berechnet\nStatusText=Рассчитана\nStatusOhneErgebnisse=Eingabe\n"
                               "[Modell]\nTitel=Плита\n";

// Every overwrite question answered "&Да".
struct YesPlacerUi : CPlacerUi {
    // Since the question is answered with yes, the refused replace further down is due to the lock
    // and not to the answer.
    int AskOverwrite(CDocView*, const QString&, const QString&) override { return platform::IdYes; }
};

// Scripted answers of the FEM dialogs.
struct ScriptedFemUi : CFemUi {
    int targetAnswer = platform::IdOk;
    // False asks for the input alone, without the results.
    bool all = true;
    QString group, project, folder;
    int deleteAnswer = 23;
    QStringList duplicates;   // new names, one per question
    bool AskDuplicateName(const QString&, QString& newName) override
    {
        // With no name left the question counts as cancelled, so a caller that asks again after a
        // refused name comes to an end.
        if (duplicates.isEmpty()) return false;
        newName = duplicates.takeFirst();
        return true;
    }
    int ChooseCopyTarget(QObject*, quint32, bool, bool, int& type, QString& g, QString& p, QString& f,
                         bool& a) override
    {
        // 4 is the section type of FEM, the same number that openFem() passes. The target is
        // filled in whatever the answer is.
        type = 4;
        g = group;
        p = project;
        f = folder;
        a = all;
        return targetAnswer;
    }
    int AskDelete(QObject*, const QString&, const QString&) override { return deleteAnswer; }
    bool cancelCopy = false;
    int progressCalls = 0;
    bool CopyProgress(qint64) override
    {
        // The count lets a test prove that the copy really came through here; returning false
        // cancels it.
        ++progressCalls;
        return !cancelCopy;
    }
};

// Runs the section on a temporary home with two project folders: a holds MY MODEL and two bare
// descriptors, b starts empty. Dialogs and messages are scripted, and the configured commands
// start argdump, which writes down how it was called.
class FemSection : public fixture::SectionTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since the home folder and the section host used below are
        // its own.
        SectionTest::SetUp();
        QString error;
        ASSERT_TRUE(suite::makeSuiteHome(home.path(), &error));
        const QString out = home.path() + "/out.txt";
        // Edit is the first node and gets 32788, New gets 32789. Just Edit has the prefix $DIR*,
        // which makes it run in the model's folder. New puts $POS in quotes, so that an empty name
        // still arrives as an argument. Calc is left out of the tool bar on purpose of the last
        // check of the start test.
        const QString cfg = QStringLiteral(
                                "[Menu_FEM\\Edit]\nTitel=&Edit\nCmd(0)=$DIR*%1 %2 edit $POS\nHilfe(0)=Edit it\n"
                                "[Menu_FEM\\New]\nTitel=&New\nCmd(0)=%1 %2 new \"$POS\"\n"
                                "[MenuStatus_FEM]\nEmptyProjectState=New(0)\nBerechnet=Edit(0), New(0)\n"
                                "[Toolbar_FEM]\nNew=New\nEdit=Edit\n")
                                .arg(ARGDUMP_PATH, out);
        testsupport::writeAll(home.path() + "/dossier/dsfem.cfg", cfg.toUtf8());
        // Made after dsfem.cfg was written, since the template takes its menu and states from that
        // file.
        sectionHost.addTemplate(std::make_unique<CFemDocTemplate>());
        a = makeFolder("A/P1/FEM");
        b = makeFolder("B/P2/FEM");
        model(a, "MY MODEL");
        // The two names differ by more than the case of the extension: "plate" and "PLATTE" are
        // separate models and both must be listed.
        testsupport::writeAll(a + "/plate.ds", kDescriptor);
        testsupport::writeAll(a + "/PLATTE.DS", kDescriptor);
        auto ui = std::make_unique<ScriptedFemUi>();
        // The instance takes ownership; the plain pointer is kept to change the answers during a
        // test and is valid until TearDown() resets the instance.
        femUi = ui.get();
        femUi->group = "B";
        femUi->project = "P2";
        femUi->folder = b;
        CFemUi::setInstance(std::move(ui));
        CPlacerUi::setInstance(std::make_unique<YesPlacerUi>());
        messages = &platform::installScriptedMessages();
        dsfe_SetUseRecycleBin(0);
    }
    // The scripted objects are taken out before the base class clears up, in the reverse order of
    // SetUp().
    void TearDown() override
    {
        CFemUi::setInstance(nullptr);
        CPlacerUi::setInstance(nullptr);
        platform::setMessagePresenter(nullptr);
        SectionTest::TearDown();
    }
    static void model(const QString& folder, const QString& name)
    {
        testsupport::writeAll(folder + '/' + name + ".ds", kDescriptor);
        testsupport::writeAll(folder + '/' + name + ".inp", "in");
        testsupport::writeAll(folder + '/' + name + ".erg/a.res", "res");
    }
    CFemProjDoc* openFem(const QString& folder, const QString& project = "P1", const QString& group = "A")
    {
        // Gives null when the section does not open or is of another class, so the tests assert
        // the result before using it.
        return qobject_cast<CFemProjDoc*>(sectionHost.OpenProjectSection(4, folder, project, group));
    }
    static CFemProjView* viewOf(CFemProjDoc* doc) { return qobject_cast<CFemProjView*>(doc->GetFirstView()); }
    // Goes through the rows of the view's model, so it does not depend on the sort order. The name
    // is compared exactly; if no row has it, the selection stays as it was.
    static void select(CFemProjView* view, const QString& name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->RecordAt(row)->m_szName == name)
                view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect);
    }
    // What argdump wrote: its folder, then its arguments after the output file.
    QStringList dumped()
    {
        const QString out = home.path() + "/out.txt";
        // The command runs as a process of its own, so its output file is waited for, at most 20
        // seconds.
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(out) && !deadline.hasExpired()) QThread::msleep(20);
        QStringList lines = QString::fromUtf8(testsupport::readAll(out)).split('\n');
        // Takes away just the one empty piece after the last line break. An empty last argument
        // must survive: "dir\nnew\n\n" splits into dir, new and two empty strings, and one of
        // these is the argument.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        // Removed so that the next call waits for the next start instead of reading this output
        // again.
        QFile::remove(out);
        return lines;
    }
    QStringList names(CFemProjDoc* doc)
    {
        // Walks the document's own chain of records, not the rows of the view. The sort puts
        // capitals before small letters, hence "PLATTE" before "plate".
        QStringList out;
        for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) out << p->m_szName;
        out.sort();
        return out;
    }

    QString a, b;
    ScriptedFemUi* femUi = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(FemSection, ListsDescriptorsInAnyCaseWithTheirNamesAsOnDisk)
{
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    EXPECT_EQ(names(doc), (QStringList{"MY MODEL", "PLATTE", "plate"}));
    auto* plate = dynamic_cast<CFemProjPos*>(doc->FindPosition("plate"));
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->Status(), "Berechnet");
    // The record keeps the file name with its extension as found on disk, although the position
    // name has none.
    EXPECT_EQ(dynamic_cast<CDirProjPos*>(doc->FindPosition("PLATTE"))->m_szFileName, "PLATTE.DS");
}

TEST_F(FemSection, EachStartRoadRunsTheConfiguredLineWithTheModelAsOneArgument)
{
    // Compared at the end as well: starting a tool in the model's folder must not change the
    // folder of the program.
    const QString before = QDir::currentPath();
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    CFemProjView* view = viewOf(doc);
    ASSERT_TRUE(view);
    // Clears the current index along with the selection, so no model is current.
    view->selectionModel()->clear();

    // No current model: the empty state's command, $POS an empty (quoted) argument, the
    // program's own folder.
    EXPECT_TRUE(view->OnCmdMsg(32789, nullptr));   // "New" took the second place
    EXPECT_EQ(dumped(), (QStringList{before, "new", ""}));
    CCmdUI editUi(32788);
    // With a CCmdUI the same call just asks for the state of the command, without one it runs it.
    // Edit is not in EmptyProjectState and so is disabled here.
    view->OnCmdMsg(32788, &editUi);
    EXPECT_FALSE(editUi.m_bEnabled);

    select(view, "MY MODEL");
    view->OnCmdMsg(32788, &editUi);
    EXPECT_TRUE(editUi.m_bEnabled);
    QString prompt;
    EXPECT_TRUE(view->GetMenuPrompt(32788, prompt));
    EXPECT_EQ(prompt, "Edit it");
    // The name has a blank and Edit's $POS has no quotes, yet it must arrive as one argument. The
    // folder is the model's, because of $DIR*.
    const QStringList edit{QDir::cleanPath(a), "edit", "MY MODEL"};
    EXPECT_TRUE(view->OnCmdMsg(32788, nullptr));   // menu item
    EXPECT_EQ(dumped(), edit);
    // The button has an id of its own, which [Toolbar_FEM] leads to the menu item Edit.
    EXPECT_TRUE(view->OnCmdMsg(CFemConfiguration::ToolbarEdit, nullptr));   // tool bar
    EXPECT_EQ(dumped(), edit);
    const int row = view->FocusedSelectedRow();
    // A double click runs the first command of the state; "Berechnet" begins with Edit(0).
    view->OnDefaultAction(row, view->model()->RecordAt(row));   // double click
    EXPECT_EQ(dumped(), edit);
    EXPECT_EQ(QDir::currentPath(), before);

    CCmdUI calcButton(CFemConfiguration::ToolbarCalc);   // configured to nothing
    view->OnCmdMsg(CFemConfiguration::ToolbarCalc, &calcButton);
    EXPECT_FALSE(calcButton.m_bEnabled);
}

TEST_F(FemSection, MoveWithInputOnlyMovesTheWholeModel)
{
    // The target section is open as well, so that the test can see the moved model turn up in its
    // list.
    CFemProjDoc* target = openFem(b, "P2", "B");
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc && target);
    select(viewOf(doc), "MY MODEL");
    // Input only refers to what arrives: the source loses its results too, and the moved model
    // takes the status "Eingabe".
    femUi->all = false;
    EXPECT_TRUE(viewOf(doc)->OnCmdMsg(CPlacer::MoveCmd, nullptr));
    EXPECT_FALSE(QFile::exists(a + "/MY MODEL.ds"));
    EXPECT_FALSE(QFile::exists(a + "/MY MODEL.erg"));
    EXPECT_TRUE(QFile::exists(b + "/MY MODEL.inp"));
    EXPECT_FALSE(QFile::exists(b + "/MY MODEL.erg"));
    EXPECT_EQ(names(target), QStringList{"MY MODEL"});
    EXPECT_EQ(dynamic_cast<CFemProjPos*>(target->FindPosition("MY MODEL"))->Status(), "Eingabe");
}

TEST_F(FemSection, ACancelledCopyLeavesNothingAndAsksNoMore)
{
    CFemProjDoc* target = openFem(b, "P2", "B");
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc && target);
    select(viewOf(doc), "MY MODEL");
    femUi->cancelCopy = true;
    viewOf(doc)->OnCmdMsg(CPlacer::CopyCmd, nullptr);
    EXPECT_GT(femUi->progressCalls, 0);
    // Hidden entries are listed so that a half-made copy under a temporary name would be found.
    QStringList left = QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(".#open");   // the mark that the section is open here
    EXPECT_EQ(left.join(' ').toStdString(), "");
    // The user cancelled, so no message may follow.
    EXPECT_TRUE(messages->shownIds().isEmpty());
    EXPECT_TRUE(names(target).isEmpty());
}

TEST_F(FemSection, ReplacingALockedModelIsRefusedAndDeletingResultsKeepsTheModel)
{
    model(b, "MY MODEL");
    // The content "old" differs from the "in" of the source, so the later comparison shows whether
    // the target was touched.
    testsupport::writeAll(b + "/MY MODEL.inp", "old");
    QFile lockFile(b + "/MY MODEL.ds");
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    // flock() belongs to the open file and not to the process, so this lock also holds against
    // another opening of the file by the test program itself.
    ASSERT_EQ(::flock(lockFile.handle(), LOCK_EX), 0);   // a FEM program has it open
    CFemProjDoc* target = openFem(b, "P2", "B");
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc && target);
    select(viewOf(doc), "MY MODEL");
    viewOf(doc)->OnCmdMsg(CPlacer::CopyCmd, nullptr);
    EXPECT_EQ(testsupport::readAll(b + "/MY MODEL.inp"), QByteArray("old"));
    // 24 is a message number here and has nothing to do with the delete answer 24 below.
    EXPECT_TRUE(messages->shownIds().contains(24)) << messages->shownIds().size();
    // Closing the file gives up the lock.
    lockFile.close();

    femUi->deleteAnswer = 24;   // results only
    viewOf(doc)->OnCmdMsg(CPlacer::DeleteCmd, nullptr);
    EXPECT_FALSE(QFile::exists(a + "/MY MODEL.erg"));
    // The record must stay in the list: deleting the results keeps the model and changes its
    // status.
    ASSERT_TRUE(doc->FindPosition("MY MODEL"));
    EXPECT_EQ(dynamic_cast<CFemProjPos*>(doc->FindPosition("MY MODEL"))->Status(), "Eingabe");
}

TEST_F(FemSection, DuplicateRefusesATakenNameAndCopiesInputOnly)
{
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    select(viewOf(doc), "MY MODEL");
    // Taken by PLATTE.DS although both the name and the extension are spelt differently; message
    // 11 names it in capitals.
    femUi->duplicates = {"plattE"};
    doc->OnCmdMsg(CFemProjDoc::kDuplicateCommand, nullptr);
    EXPECT_EQ(messages->shownIds(), QList<int>{11});
    EXPECT_EQ(messages->shown.first().text.contains("PLATTE.ds"), true);

    select(viewOf(doc), "MY MODEL");
    femUi->duplicates = {"kopie"};
    doc->OnCmdMsg(CFemProjDoc::kDuplicateCommand, nullptr);
    // The new name is turned to capitals, and of the files just the input side is copied.
    EXPECT_TRUE(QFile::exists(a + "/KOPIE.inp"));
    EXPECT_FALSE(QFile::exists(a + "/KOPIE.erg"));
    EXPECT_TRUE(names(doc).contains("KOPIE"));
}

TEST_F(FemSection, RenameMovesEveryEntryAndRefusesATakenName)
{
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    CProjPos* pos = doc->FindPosition("MY MODEL");
    QString outName;
    CProjPos* out = nullptr;
    // outName and out bring back the name as used, here in capitals, and the record to go on with.
    EXPECT_TRUE(doc->RenamePosition(0, "MY MODEL", pos, "decke", outName, out));
    EXPECT_EQ(outName, "DECKE");
    EXPECT_TRUE(QFile::exists(a + "/DECKE.erg/a.res"));
    EXPECT_TRUE(QFile::exists(a + "/DECKE.ds"));
    EXPECT_FALSE(QFile::exists(a + "/MY MODEL.inp"));
    // The results moved along, so the status stays as it was.
    EXPECT_EQ(dynamic_cast<CFemProjPos*>(out)->Status(), "Berechnet");

    EXPECT_FALSE(doc->RenamePosition(0, "DECKE", out, "platte", outName, out));   // PLATTE.DS is there
    EXPECT_EQ(messages->shownIds(), QList<int>{11});
    EXPECT_TRUE(QFile::exists(a + "/DECKE.ds"));
}

TEST_F(FemSection, NotificationsAddOnceRefuseForeignPathsAndDeleteOnlyRecords)
{
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    model(a, "NEU");
    // The text of a notification is the position name and the descriptor's file name, parted by a
    // line break.
    const QString add = QStringLiteral("NEU\nNEU.ds");
    EXPECT_EQ(sectionHost.Notify(DsNtfPosAdded, a, add), 1);
    // Sent twice on purpose: a model that is already listed must not get a second record.
    sectionHost.Notify(DsNtfPosAdded, a, add);
    EXPECT_EQ(names(doc).count("NEU"), 1);
    // The file name leads out of the section's folder, so no record is made.
    sectionHost.Notify(DsNtfPosAdded, a, QStringLiteral("X\n../x.ds"));
    EXPECT_FALSE(names(doc).contains("X"));
    sectionHost.Notify(DsNtfPosDeleted, a, QStringLiteral("neu"));   // without case when not exact
    EXPECT_FALSE(names(doc).contains("NEU"));
    // The notification takes the record off the list and leaves the files alone.
    EXPECT_TRUE(QFile::exists(a + "/NEU.ds"));
}

TEST_F(FemSection, AnUnreadableDescriptorIsReadOnceAndStartsNoRefreshStorm)
{
    // Larger than any descriptor may be: it exists but cannot be read (also by root).
    QFile big(a + "/BIG.ds");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(suite::IniDocument::maxFileSize + 1));
    big.close();
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    auto* pos = dynamic_cast<CFemProjPos*>(doc->FindPosition("BIG"));
    ASSERT_TRUE(pos);
    // The failed reading gives an empty status; this call is the first load that m_nLoads counts.
    EXPECT_EQ(pos->Status(), QString());
    CFemProjView* view = viewOf(doc);
    CLineCells cells(7);
    QElapsedTimer timer;
    timer.start();
    // Draws for a second and lets queued events run in between, so a refresh asked for by each
    // drawing would show. The record is looked up anew each time, since a refresh would replace
    // it.
    while (timer.elapsed() < 1000) {
        view->PrepareDrawLine(CProjView::kListId, doc->FindPosition("BIG"), cells);
        QCoreApplication::processEvents();
    }
    pos = dynamic_cast<CFemProjPos*>(doc->FindPosition("BIG"));
    ASSERT_TRUE(pos);   // the same record: no refresh made new ones
    // Still one after all the drawing: the failure is remembered and not tried again.
    EXPECT_EQ(pos->m_nLoads, 1);
    QFile::remove(a + "/BIG.ds");

    // A descriptor that went: the list is read again, once.
    ASSERT_TRUE(QFile::remove(a + "/plate.ds"));
    // Asking for the status finds the file gone. The refresh comes with the events that follow, so
    // the records must be looked up again afterwards.
    dynamic_cast<CFemProjPos*>(doc->FindPosition("plate"))->Status();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(doc->FindPosition("plate"));
    EXPECT_TRUE(doc->FindPosition("PLATTE"));
}

} // namespace

// A model written by a program on another workstation shows without F5, and one that goes is
// dropped; the focused model stays focused by its name.
TEST_F(FemSection, ModelsChangedElsewhereShowFromTheWatchedFolder)
{
    CFemProjDoc* doc = openFem(a);
    ASSERT_TRUE(doc);
    ASSERT_NE(doc->Watcher(), nullptr);
    CFemProjView* view = viewOf(doc);
    select(view, "PLATTE");
    // Nothing has changed since opening, so the check reports nothing; the calls below are then
    // due to the changes made here.
    EXPECT_FALSE(doc->Watcher()->checkNow());

    model(a, "AAA");   // sorts before the others
    EXPECT_TRUE(doc->Watcher()->checkNow());
    // The check itself just notices the change; the list is read again when the queued events run.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(doc), (QStringList{"AAA", "MY MODEL", "PLATTE", "plate"}));
    ASSERT_GE(view->FocusedRow(), 0);
    // The new row at the top moves the others down, so a focus kept by row number would now be on
    // another model.
    EXPECT_EQ(view->model()->RecordAt(view->FocusedRow())->m_szName, "PLATTE");

    // Just the descriptor goes; the input and results of AAA stay, and the model still leaves the
    // list.
    ASSERT_TRUE(QFile::remove(a + "/AAA.ds"));
    EXPECT_TRUE(doc->Watcher()->checkNow());
    QCoreApplication::processEvents();
    EXPECT_EQ(names(doc), (QStringList{"MY MODEL", "PLATTE", "plate"}));
    EXPECT_EQ(view->model()->RecordAt(view->FocusedRow())->m_szName, "PLATTE");
}
