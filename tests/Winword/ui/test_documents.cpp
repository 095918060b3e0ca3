// The documents section on real project folders: what the listing shows, rename with its name
// rules, delete and copy of single files with the "in use" checks, refresh keeping the user's
// place, and the folder watcher bringing outside changes in.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Winword/WwDocTemplate.h"
#include "Winword/Wwprjdc.h"
#include "platform/MessageService.h"
#include "sections/Placer.h"
#include "sections/Projview.h"
#include "suite/runtime/OfficeWriter.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace fixture;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// fresh() and openDocs() share this type, so the section folder made on disk and the section asked
// of the host match.
constexpr int kType = QvTypeWord;

// Takes the place of the placer's dialogs: the choice of a target and the overwrite question are
// both answered with OK at once, so CopySelected() runs through without a window. The target
// folder is read at the moment of the question, which lets a test set it long after SetUp()
// installed the object.
class ScriptedPlacerUi : public CPlacerUi {
public:
    explicit ScriptedPlacerUi(QString& target) : m_target(target) {}
    int ChooseTarget(CDocView*, quint32 mask, bool, int& type, QString&, QString&, QString& folder) override
    {
        type = int(mask);
        folder = m_target;
        return platform::IdOk;
    }
    int AskOverwrite(CDocView*, const QString&, const QString&) override { return platform::IdOk; }

private:
    // A reference into the fixture, so this object must be uninstalled before the fixture goes.
    QString& m_target;
};

// A directory section of another type whose positions are NAME.ext with companions NAME.*.
class PlainDirDoc : public CDirProjDoc {
public:
    PlainDirDoc() : CDirProjDoc("ext") {}
};

// Gives each test a suite tree on disk with the group "Bau" and one empty project in it. Tests
// write files with file(), open the section with openDocs() and then compare three views of it:
// names() follows the document's own list, rows() the view's model, and exists() or readAll() the
// disk. folder, project and messages describe the project of the latest fresh() call.
class Documents : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        suite::setSuiteRootOverride(suite.root());
        sectionHost.addTemplate(makeWordDocTemplate());
        // The group has to exist before fresh(), which adds its project to it.
        suite.addGroup("Bau");
        CPlacerUi::setInstance(std::make_unique<ScriptedPlacerUi>(target));
        fresh();
    }
    void TearDown() override
    {
        // The scripted answers hold a reference to target, so they are taken out while that member
        // still exists.
        CPlacerUi::setInstance(nullptr);
        SectionTest::TearDown();
    }
    // A new project with an empty documents section; nothing shown yet (one per case of a table).
    void fresh()
    {
        // The counter gives P1, P2 and so on, so a second call within one test gets a project of
        // its own beside the first.
        project = QString("P%1").arg(++m_nProjects);
        suite.addProject("Bau", project, kType);
        // folder and project now name the new project. A test that still needs the earlier ones
        // must save them before the call.
        folder = suite.addSection("Bau", project, kType);
        // Messages shown earlier do not count for the new project, and answers must be queued
        // after this call.
        messages = &platform::installScriptedMessages();
    }
    CWordProjDoc* openDocs(const QString& sectionFolder, const QString& name)
    {
        // Either cast gives nullptr when the section did not open or is of another class, and the
        // inner nullptr passes through the outer cast. Tests therefore assert on the result before
        // using it.
        return qobject_cast<CWordProjDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(kType, sectionFolder, name, "Bau")));
    }
    // Writes into the current folder, hence into the new project after fresh(). A failed ASSERT in
    // a helper leaves the helper alone; the calling test runs on with the failure recorded.
    void file(const QString& name, const QByteArray& content = "x") { ASSERT_TRUE(writeAll(folder + '/' + name, content)); }
    bool exists(const QString& name) const { return QFile::exists(folder + '/' + name); }
    static QStringList names(const CLinProjDoc* doc)
    {
        // Follows the linked list from m_pFirstPos, so the result has the document's order and
        // does not depend on the view.
        QStringList list;
        for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
    static QStringList rows(CLinProjDoc* doc)
    {
        QStringList list;
        CDocView* view = doc->GetFirstView();
        // Goes by the rows of the first view; a row without a record is left out instead of being
        // read through a null pointer.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (const CProjPos* p = view->model()->RecordAt(row)) list.append(p->m_szName);
        return list;
    }
    // Replaces the selection of the first view: it is cleared once, then the rows are added one by
    // one. A name without a row fails the test here, and the names after it stay unselected.
    static void select(CLinProjDoc* doc, const QStringList& list)
    {
        CDocView* view = doc->GetFirstView();
        view->selectionModel()->clearSelection();
        for (const QString& name : list) {
            const int row = view->model()->RowOf(doc->FindPosition(name));
            ASSERT_GE(row, 0) << name.toStdString();
            view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
        }
    }
    static QStringList selectedNames(CLinProjDoc* doc)
    {
        QStringList list;
        for (CProjPos* p : doc->GetSelectedPositions()) list.append(p->m_szName);
        // Sorted, so the expected list need not follow the order in which rows were selected.
        list.sort();
        return list;
    }

    testsupport::SuiteFixture suite;
    QString folder, project, target;
    int m_nProjects = 0;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(Documents, ListsEveryDocumentAndLeavesOutWhatIsNoDocument)
{
    // 196 letters and the four characters of ".doc" make a name of 200. In ASCII that is also 200
    // bytes, below the 255 that common Linux file systems allow.
    const QString longAscii = QString(196, 'a') + ".doc";
    // Two of these nine names are documents, Report.doc and the Cyrillic .txt; the other seven
    // must not be listed. Report.bak and Old.BAK together show that the case of the extension
    // makes no difference.
    for (const char* name : {"Report.doc", "~$Report.doc", "Report.bak", "Old.BAK", "QVANWEN.INI", ".~lock.Report.doc#",
                             "#lock.qvs", ".#dossier-abcdefgh", "Смета.txt"})
        file(QString::fromUtf8(name));
    file(longAscii);
    ASSERT_TRUE(QDir().mkpath(folder + "/Unterordner"));
    CWordProjDoc* doc = openDocs(folder, project);
    ASSERT_NE(doc, nullptr);
    // The order counts as well: the capital R comes before the small a, which a listing sorted
    // without regard to case would turn round.
    EXPECT_EQ(names(doc), (QStringList{"Report.doc", longAscii, QString::fromUtf8("Смета.txt")}));
    QStringList files;
    select(doc, {"Report.doc", longAscii});
    // One bare file name per selected document is expected, without the folder and without
    // Report.bak or the lock files beside it.
    doc->GetFilesOfSelectedPos(files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"Report.doc", longAscii}));
}

TEST_F(Documents, RenameKeepsTheExtensionAsksBeforeChangingItAndRefusesBadNames)
{
    struct Case {
        const char* what;
        QString newName;
        // Queued before the rename, in the order of the questions; empty where no question is
        // expected.
        QList<int> answers;
        QString lockFile;                // made before the rename
        // The first entry must be the renamed or kept document, because the checks below take
        // c.files[0] as its name. The folder listing is sorted by name, so a new case needs a name
        // that sorts before Other.doc.
        QStringList files;               // of the folder afterwards (Other.doc is always there)
        QList<int> shown;
        // Empty means that the text is not checked. If it is filled, shown must hold an id too,
        // since c.shown[0] is read with it.
        QStringList argumentsOfFirst;    // of the first message
    };
    // Two of the refusals show the order of the steps: "Other" is reported as Other.doc and "a/b"
    // as a/b.doc, so the old extension is added before the name is checked. With "Letter2.rtf" the
    // question comes first: No leaves Letter.doc, Yes gives Letter2.rtf.
    const QList<Case> cases = {
        {"no extension: the old one", "Letter2", {}, {}, {"Letter2.doc", "Other.doc"}, {}, {}},
        {"another extension, No", "Letter2.rtf", {platform::IdNo}, {}, {"Letter.doc", "Other.doc"}, {61217}, {"doc", "rtf"}},
        {"another extension, Yes", "Letter2.rtf", {platform::IdYes}, {}, {"Letter2.rtf", "Other.doc"}, {61217}, {"doc", "rtf"}},
        {"the same extension in capitals", "Brief.DOC", {}, {}, {"Brief.DOC", "Other.doc"}, {}, {}},
        {"an existing name", "Other", {}, {}, {"Letter.doc", "Other.doc"}, {11}, {"Other.doc"}},
        {"a slash", "a/b", {}, {}, {"Letter.doc", "Other.doc"}, {7}, {"a/b.doc"}},
        {"open in LibreOffice", "Letter2", {}, ".~lock.Letter.doc#", {"Letter.doc", "Other.doc"}, {10}, {"Letter.doc"}},
        {"open in Word", "Letter2", {}, "~$Letter.doc", {"Letter.doc", "Other.doc"}, {10}, {"Letter.doc"}},
        {"a 200-character name", QString(200, 'L'), {}, {}, {QString(200, 'L') + ".doc", "Other.doc"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        file("Letter.doc", "letter");
        file("Other.doc", "other");
        if (!c.lockFile.isEmpty()) file(c.lockFile);
        CWordProjDoc* doc = openDocs(folder, project);
        ASSERT_NE(doc, nullptr);
        for (int answer : c.answers) messages->answer(answer);
        CProjPos* pos = doc->FindPosition("Letter.doc");
        ASSERT_NE(pos, nullptr);
        QString outName;
        CProjPos* outPos = nullptr;
        const bool renamed = doc->RenamePosition(0, "Letter.doc", pos, c.newName, outName, outPos);
        QStringList files = QDir(folder).entryList(QDir::Files);
        // The "~$" file is an ordinary name and would be in the listing; the one with a leading
        // dot is hidden and is not listed anyway. An empty lockFile removes nothing.
        files.removeAll(c.lockFile);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(messages->shownIds(), c.shown);
        // The second condition keeps shown[0] from being read when no message came; the comparison
        // of the ids has already reported that.
        if (!c.argumentsOfFirst.isEmpty() && !messages->shown.isEmpty()) {
            EXPECT_EQ(messages->shown[0].text, platform::messageText(c.shown[0], c.argumentsOfFirst));
        }
        // The row is named as its file is.
        const QString newFile = c.files[0];
        // Refused or not, the call must hand back a usable name and position: the old ones with
        // false, the new ones with true.
        EXPECT_EQ(renamed, newFile != "Letter.doc");
        EXPECT_EQ(outName, newFile);
        ASSERT_NE(outPos, nullptr);
        EXPECT_EQ(static_cast<CWordProjPos*>(outPos)->m_szFileName, newFile);
        // The content tells Letter.doc from Other.doc, so a rename that took the wrong file would
        // be noticed.
        EXPECT_EQ(readAll(folder + '/' + newFile), "letter");
        // The close is finished by handlePostedCloses(), so the next case does not start with this
        // document still waiting to be closed.
        doc->OnCloseDocument();
        host.handlePostedCloses();
    }
}

TEST_F(Documents, DeleteAndCopyTakeTheOneFileAndLeaveDocumentsInUseAlone)
{
    file("Report.doc", "new report");
    file("Report.doc.old", "source's old");
    file("Busy.doc", "busy");
    file(".~lock.Busy.doc#");
    // Saved here because fresh() points folder and project at the second project, the target of
    // the copy.
    const QString source = folder;
    const QString sourceProject = project;
    fresh();
    file("Report.doc", "target's report");
    file("Report.doc.old", "target's old");
    const QString dst = folder;
    // ScriptedPlacerUi reads this variable when CopySelected() asks for the target.
    target = dst;
    CWordProjDoc* to = openDocs(dst, project);
    CWordProjDoc* from = openDocs(source, sourceProject);
    ASSERT_TRUE(to && from);

    // Copy onto a project that holds Report.doc and Report.doc.old: the document is replaced
    // whole, the other file is not touched and nothing else is copied.
    select(from, {"Report.doc"});
    CPlacer(from->GetFirstView()).CopySelected();
    EXPECT_EQ(readAll(dst + "/Report.doc"), "new report");
    EXPECT_EQ(readAll(dst + "/Report.doc.old"), "target's old");
    // Hidden files are listed too, so a leftover with a leading dot in the target would be
    // noticed.
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"Report.doc", "Report.doc.old"}));

    // Deleting Report.doc takes only that file; a document open in a word processor stays (12).
    select(from, {"Report.doc", "Busy.doc"});
    // A single Yes is queued for the deletion of the two selected documents.
    messages->answer(platform::IdYes);
    CPlacer(from->GetFirstView()).DeleteSelected();
    EXPECT_FALSE(QFile::exists(source + "/Report.doc"));
    EXPECT_EQ(readAll(source + "/Report.doc.old"), "source's old");
    EXPECT_EQ(readAll(source + "/Busy.doc"), "busy");
    EXPECT_TRUE(messages->shownIds().contains(12));
    // Report.doc.old is a row of its own and not a companion of Report.doc, which is why it
    // outlives the deletion.
    EXPECT_EQ(names(from), (QStringList{"Busy.doc", "Report.doc.old"}));

    // The other "in use" marks: Word's owner files and a lock that a program holds.
    CProjPos* busy = from->FindPosition("Busy.doc");
    // The marks are tried one at a time. Without this removal the old lock file would keep the
    // document in use and the next checks would prove nothing about the owner file.
    QFile::remove(source + "/.~lock.Busy.doc#");
    EXPECT_TRUE(from->IsPositionFree(busy));
    // In this form "~$" replaces the first two letters, Busy.doc giving ~$sy.doc. The rename table
    // has the other form, with "~$" put before the whole name.
    ASSERT_TRUE(writeAll(source + "/~$sy.doc", "owner"));
    EXPECT_FALSE(from->IsPositionFree(busy));
    QFile::remove(source + "/~$sy.doc");
    // A write lock needs a descriptor opened for writing. If the open fails, fd is -1 and the
    // ASSERT on fcntl below stops the test.
    const int fd = ::open(QFile::encodeName(source + "/Busy.doc").constData(), O_RDWR);
    // The zeroed fields matter: start and length 0 cover the whole file, and open file description
    // locks require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK ties the lock to this open file and not to the process. A plain F_SETLK lock
    // would not conflict with a check made from the same process, so IsPositionFree() could not
    // see it.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(from->IsPositionFree(busy));
    ::close(fd);
    // Closing the descriptor released the lock, so the document is free again.
    EXPECT_TRUE(from->IsPositionFree(busy));
}

// The counterpart to the Word section, where one file is one position: here A.ext and its
// companion A.dat belong together and are both replaced.
TEST_F(Documents, ADirectorySectionStillReplacesEveryFileOfItsPosition)
{
    sectionHost.addTemplate(201, QvTypeSektora, [] { return std::make_unique<PlainDirDoc>(); });
    suite.addProject("Bau", "Src", QvTypeSektora);
    suite.addProject("Bau", "Dst", QvTypeSektora);
    const QString src = suite.addSection("Bau", "Src", QvTypeSektora);
    const QString dst = suite.addSection("Bau", "Dst", QvTypeSektora);
    writeAll(src + "/A.ext", "new A");
    writeAll(src + "/A.dat", "new companion");
    writeAll(dst + "/A.ext", "old A");
    writeAll(dst + "/A.dat", "old companion");
    // The document is opened on the target; the source is handed over as a plain folder path and
    // is not opened as a section.
    auto* doc = qobject_cast<CDirProjDoc*>(
        qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeSektora, dst, "Dst", "Bau")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->ReplacePosFiles("A", "A", src), 1);
    EXPECT_EQ(readAll(dst + "/A.ext"), "new A");
    EXPECT_EQ(readAll(dst + "/A.dat"), "new companion");
}

TEST_F(Documents, RefreshKeepsSelectionAndFocusByFileNameAndRereadsOnlyChangedSummaries)
{
    for (const char* name : {"b.doc", "c.doc", "d.doc"}) file(name);
    CWordProjDoc* doc = openDocs(folder, project);
    ASSERT_NE(doc, nullptr);
    select(doc, {"c.doc", "d.doc"});
    auto* view = qobject_cast<CProjView*>(doc->GetFirstView());
    view->FocusRow(view->model()->RowOf(doc->FindPosition("d.doc")));
    file("a.doc");
    QFile::remove(folder + "/c.doc");
    doc->RefreshKeepingPlace();
    EXPECT_EQ(rows(doc), (QStringList{"a.doc", "b.doc", "d.doc"}));
    // Before the refresh c.doc and d.doc are rows 1 and 2; afterwards row 1 is b.doc. A selection
    // kept by row number would now take in b.doc.
    EXPECT_EQ(selectedNames(doc), QStringList{"d.doc"});
    EXPECT_EQ(view->model()->RecordAt(view->FocusedRow())->m_szName, "d.doc");

    // A title edited in the word processor shows at the next refresh; an unchanged file is not read again.
    const QByteArray first = suite::makeOfficeDocument(suite::OfficeKind::Docx, "First", "A", {});
    ASSERT_TRUE(writeAll(folder + "/b.doc", first));
    doc->RefreshKeepingPlace();
    auto* b = static_cast<CWordProjPos*>(doc->FindPosition("b.doc"));
    b->EnsureSummary();
    EXPECT_EQ(b->m_szTitle, "First");
    const QByteArray second = suite::makeOfficeDocument(suite::OfficeKind::Docx, "Second title", "A", {});
    ASSERT_TRUE(writeAll(folder + "/b.doc", second));
    doc->RefreshKeepingPlace();
    // Looked up again because a refresh can replace the position objects, so the pointer from
    // before it must not be used.
    b = static_cast<CWordProjPos*>(doc->FindPosition("b.doc"));
    b->EnsureSummary();
    EXPECT_EQ(b->m_szTitle, "Second title");
}

TEST_F(Documents, OutsideChangesAppearWithoutRefreshAndALockFileChangesNothing)
{
    file("Report.doc");
    CWordProjDoc* doc = openDocs(folder, project);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Watcher().isActive());
    select(doc, {"Report.doc"});
    // The pointer serves as a mark: a rebuilt list would have new position objects, so the same
    // address afterwards means that the list was left alone.
    CProjPos* before = doc->FindPosition("Report.doc");
    file(".~lock.Report.doc#");
    // Waits past the watcher's longest delay with the event loop running, so a reading set off by
    // the lock file would have happened by the time of the check.
    QTest::qWait(sections::FolderWatcher::kMaxDelayMs + 300);
    EXPECT_EQ(doc->FindPosition("Report.doc"), before);   // no rebuild
    EXPECT_EQ(selectedNames(doc), QStringList{"Report.doc"});

    QFile::copy(folder + "/Report.doc", folder + "/Copied in.doc");
    // The change arrives through the event loop at a time of its own, so the rows are polled for
    // up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rows(doc), (QStringList{"Copied in.doc", "Report.doc"}), 5000);
    EXPECT_EQ(selectedNames(doc), QStringList{"Report.doc"});
    doc->OnCloseDocument();
    host.handlePostedCloses();
}

TEST_F(Documents, OnANetworkMountSummariesArriveFromTheWorkerPoolRowByRow)
{
    ASSERT_TRUE(writeAll(folder + "/Bericht.docx",
                         suite::makeOfficeDocument(suite::OfficeKind::Docx, "Bericht", "Petrova", {})));
    CWordProjDoc::setBackgroundSummariesForTests(true);
    CWordProjDoc* doc = openDocs(folder, project);
    // The switch is static and would carry over into later tests, so it is reset before the first
    // ASSERT can leave the test. The open document keeps the mode it was opened with, as the check
    // below shows.
    CWordProjDoc::setBackgroundSummariesForTests(false);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->ReadsSummariesInBackground());
    auto* view = qobject_cast<CProjView*>(doc->GetFirstView());
    CLineCells cells(4);
    view->PrepareLine(0, cells);   // painting the row asks for its summary: not read here
    auto* pos = static_cast<CWordProjPos*>(doc->FindPosition("Bericht.docx"));
    // Polling lets the event loop run, which the result from the worker needs in order to reach
    // the position.
    QTRY_COMPARE_WITH_TIMEOUT(pos->m_szTitle, QString("Bericht"), 5000);
    view->PrepareLine(0, cells);
    EXPECT_EQ(cells.Text(2), "Petrova");
    // After a refresh the cached texts come at once.
    doc->RefreshKeepingPlace();
    pos = static_cast<CWordProjPos*>(doc->FindPosition("Bericht.docx"));
    pos->EnsureSummary();
    EXPECT_EQ(pos->m_szAuthor, "Petrova");
}

TEST_F(Documents, FilesDroppedFromTheFileManagerAreCopiedInWithoutReplacingAny)
{
    file("Report.doc", "ours");
    CWordProjDoc* doc = openDocs(folder, project);
    ASSERT_NE(doc, nullptr);
    QTemporaryDir outside;
    const QString plan = outside.path() + "/Plan.odt";
    const QString report = outside.path() + "/Report.doc";
    ASSERT_TRUE(writeAll(plan, "plan"));
    ASSERT_TRUE(writeAll(report, "theirs"));
    // Three fates in one call: Plan.odt is new, Report.doc is already taken and missing.doc does
    // not exist. One file goes in, and message 41 is shown once for the whole drop.
    doc->TakeFiles({plan, report, outside.path() + "/missing.doc"});
    EXPECT_EQ(readAll(folder + "/Plan.odt"), "plan");
    EXPECT_EQ(readAll(folder + "/Report.doc"), "ours");
    EXPECT_EQ(messages->shownIds(), QList<int>{41});
    EXPECT_EQ(rows(doc), (QStringList{"Plan.odt", "Report.doc"}));
    EXPECT_EQ(selectedNames(doc), QStringList{"Plan.odt"});
}

TEST_F(Documents, ANewDocumentFromTheWizardIsTheOnlySelectedRow)
{
    file("Alt.doc");
    CWordProjDoc* doc = openDocs(folder, project);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(CWordProjDoc::hasNewDocumentWizard());
    bool pausedMeanwhile = false;
    CWordProjDoc::setNewDocumentWizard([&](CWordProjDoc& d, QString& name) {
        // Noted inside the wizard because the pause lasts only as long as NewDocument(); after the
        // call the watcher must be running again.
        pausedMeanwhile = d.Watcher().isPaused();
        name = "Neu.odt";
        return writeAll(d.m_szSectionDir + "/Neu.odt", suite::makeOfficeDocument(suite::OfficeKind::Odt, "Neu", "", {}));
    });
    select(doc, {"Alt.doc"});
    doc->NewDocument();
    // The wizard is static and its lambda refers to a local variable of this test, so it is
    // removed before the test ends.
    CWordProjDoc::setNewDocumentWizard({});
    EXPECT_TRUE(pausedMeanwhile);
    EXPECT_FALSE(doc->Watcher().isPaused());
    EXPECT_EQ(rows(doc), (QStringList{"Alt.doc", "Neu.odt"}));
    EXPECT_EQ(selectedNames(doc), QStringList{"Neu.odt"});
    // The watcher took the new file as its own: no second reading of the list.
    CProjPos* made = doc->FindPosition("Neu.odt");
    QTest::qWait(sections::FolderWatcher::kMaxDelayMs + 300);
    EXPECT_EQ(doc->FindPosition("Neu.odt"), made);
}

} // namespace

