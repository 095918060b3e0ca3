// Copying, moving and deleting positions between directory sections of real project folders, with
// the target browser and the overwrite question answered by script.
#include "SectionFixture.h"
#include "support/TestSupport.h"

#include "platform/MessageService.h"
#include "sections/Dirprjdc.h"
#include "sections/Flprjdc.h"
#include "sections/Placer.h"
#include "support/SuiteFixture.h"
#include "base/Diagnostics.h"
#include "suite/positions/PositionService.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace fixture;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// The one type shared by the directory documents, their template and the projects that fresh()
// creates. They have to agree, or openDir would not get a TestDirDoc.
constexpr int kType = QvTypeWord;

// A directory section of extension "ext"; copies of the positions named in failingCopies fail.
class TestDirDoc : public CDirProjDoc {
public:
    TestDirDoc() : CDirProjDoc("ext") { m_nTypeMask = kType; }
    int CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder) override
    {
        // Returns before the base class touches a file, so a scripted failure leaves nothing half
        // copied by this call.
        if (failingCopies().contains(sourceName)) return 0;
        return CDirProjDoc::CopyPosFiles(sourceName, targetName, sourceFolder);
    }
    // Static because the documents are created by the template's factory, and a test must be able
    // to name failures without holding the document concerned. CalcDoc consults the same list, and
    // fresh() empties it.
    static QStringList& failingCopies()
    {
        static QStringList names;
        return names;
    }
    QStringList names() const
    {
        QStringList list;
        // Follows the linked list from its head, so the result is in list order; tests that
        // compare it unsorted check that order too.
        for (CProjPos* p = m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
};

// A calculation-like file section on the position service; copies of failingCopies fail.
class CalcDoc : public PositionDoc<CFileProjDoc> {
public:
    CalcDoc() : PositionDoc("projekt.ini") { m_nTypeMask = QvTypeCalc; }
    void ReadPositions() override
    {
        QList<AtlsrvPosInfo> entries;
        int count = 0;
        // When the service cannot list the project, no positions are appended.
        if (!atlsrv_GetPosList_Ex(m_szGroup, m_szProject, entries, count, nullptr)) return;
        for (const AtlsrvPosInfo& info : entries) AppendNamed(info.name);
    }
    bool IsPositionFree(CProjPos*) override { return true; }
    void DeletePosition(CProjPos* position) override
    {
        AtlsrvPosRequest request{m_szGroup, m_szProject, position->m_szName, {}, {}, {}};
        // The file is purged only after the service has confirmed the removal, and its name is
        // taken from the request after that call. The base class runs last, because the request is
        // built from the position's name.
        if (atlsrv_PosRequest(AtlsrvRemove, request) == AtlsrvDone) qv_fio_purge(m_szSectionDir, request.fileName);
        CFileProjDoc::DeletePosition(position);
    }
    bool CopyCalcPosition(CFileProjDoc& target, const QString& sourceFolder, const QString& name,
                          QString& fileName) override
    {
        if (TestDirDoc::failingCopies().contains(name)) return false;
        // The copy itself is done by the target document, which also supplies the new file name;
        // only a result of exactly 1 counts as success.
        return target.CopyPosFile(sourceFolder, name, fileName) == 1;
    }
};

// Holds references to the fixture's members and not copies, so a test can change the target and
// the answers after the object is installed. The fixture therefore has to uninstall it before
// those members go away.
class ScriptedPlacerUi : public CPlacerUi {
public:
    ScriptedPlacerUi(QString& target, QList<int>& answers, QStringList& asked)
        : m_target(target), m_answers(answers), m_asked(asked)
    {
    }
    int ChooseTarget(CDocView*, quint32 mask, bool, int& type, QString&, QString&, QString& folder) override
    {
        // An empty target stands for a cancelled browser. Otherwise the offered mask is returned
        // as the chosen type, and the project and group arguments are left as they came.
        if (m_target.isEmpty()) return platform::IdCancel;
        type = int(mask);
        folder = m_target;
        return platform::IdOk;
    }
    int AskOverwrite(CDocView*, const QString&, const QString& name) override
    {
        // The name is noted before the answer is taken, so unanswered questions are recorded too.
        // Once the script runs out the answer is Cancel, which stops the operation instead of
        // overwriting on an unexpected question.
        m_asked.append(name);
        return m_answers.isEmpty() ? platform::IdCancel : m_answers.takeFirst();
    }

private:
    QString& m_target;
    QList<int>& m_answers;
    QStringList& m_asked;
};

// Holds an advisory lock on a file as another program would.
class HeldLock {
public:
    // Opened for writing as well as reading, since a write record lock requires a descriptor that
    // is open for writing.
    HeldLock(const QString& path, bool recordLock) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR))
    {
        if (m_fd < 0) return;
        // Record locks and flock locks are separate mechanisms on Linux, so tests can choose which
        // one the code meets. The record lock is of the open-file-description kind: an ordinary
        // one belongs to the process and would not conflict with the code under test, which runs
        // in the same process.
        if (recordLock) {
            // Zero initialisation leaves start and length at 0, which from SEEK_SET covers the
            // whole file, and l_pid at 0, which this lock command requires.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ::fcntl(m_fd, F_OFD_SETLK, &lock);
        } else {
            ::flock(m_fd, LOCK_EX);
        }
    }
    ~HeldLock()
    {
        // Closing the only descriptor releases either kind of lock, so a lock lasts exactly as
        // long as its object.
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    int m_fd;
};

class Transfer : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        suite::setSuiteRootOverride(suite.root());
        addTemplate(200, kType, [] { return std::make_unique<TestDirDoc>(); });
        suite.addGroup("Bau");
        CPlacerUi::setInstance(std::make_unique<ScriptedPlacerUi>(target, answers, asked));
        // Comes last, as it creates the projects in the group added above and fills the members
        // the placer script refers to.
        fresh();
    }
    // New source and target projects, nothing asked or answered yet (one per case of a table).
    void fresh()
    {
        // The running number gives each table case new project names and folders, so documents
        // left open by earlier cases are not found again.
        ++m_nProjects;
        sourceProject = QString("Quelle%1").arg(m_nProjects);
        targetProject = QString("Ziel%1").arg(m_nProjects);
        suite.addProject("Bau", sourceProject, kType);
        suite.addProject("Bau", targetProject, kType);
        src = suite.addSection("Bau", sourceProject, kType);
        dst = suite.addSection("Bau", targetProject, kType);
        // Installed anew for each case, because the expected message ids are compared as a
        // complete list. Answers must be queued after fresh(), not before it.
        messages = &platform::installScriptedMessages();
        TestDirDoc::failingCopies().clear();
        answers.clear();
        asked.clear();
        // By default the browser chooses the target project; a test overrides this after fresh().
        target = dst;
    }
    void TearDown() override
    {
        // The installed object refers to members of this fixture, so it is removed while they
        // still exist.
        CPlacerUi::setInstance(nullptr);
        SectionTest::TearDown();
    }
    TestDirDoc* openDir(const QString& folder, const QString& project)
    {
        // The static_cast relies on the template for kType, whose factory makes TestDirDoc
        // objects. A null result from opening passes through as null.
        return static_cast<TestDirDoc*>(qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(kType, folder, project, "Bau")));
    }
    void file(const QString& folder, const QString& name, const QByteArray& content)
    {
        writeAll(folder + '/' + name, content);
    }
    QByteArray content(const QString& folder, const QString& name) { return readAll(folder + '/' + name); }
    bool exists(const QString& folder, const QString& name) { return QFile::exists(folder + '/' + name); }
    void select(CLinProjDoc* doc, const QStringList& names)
    {
        CDocView* view = doc->GetFirstView();
        view->selectionModel()->clearSelection();
        for (const QString& name : names) {
            // A name that is not in the document must give a negative row. The assertion ends only
            // this helper, not the test that called it.
            const int row = view->model()->RowOf(doc->FindPosition(name));
            ASSERT_GE(row, 0) << name.toStdString();
            view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
        }
    }
    // Source positions A, B, C ("new"), target A, C ("old"); the source is the active window.
    std::pair<TestDirDoc*, TestDirDoc*> threeIntoTwo()
    {
        // The files are written before the sections are opened, because opening reads the folder.
        // A and C are then the two conflicts, while B is new to the target.
        for (const char* n : {"A", "B", "C"}) file(src, QString(n) + ".ext", QByteArray("new ") + n);
        for (const char* n : {"A", "C"}) file(dst, QString(n) + ".ext", QByteArray("old ") + n);
        // The target is opened first so that the source, opened after it, ends up as the active
        // window.
        TestDirDoc* to = openDir(dst, targetProject);
        TestDirDoc* from = openDir(src, sourceProject);
        select(from, {"A", "B", "C"});
        return {from, to};
    }

    testsupport::SuiteFixture suite;
    QString src, dst, target, sourceProject, targetProject;
    int m_nProjects = 0;
    QList<int> answers;
    QStringList asked;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(Transfer, ListsOnePositionPerMainFileAndCopiesItsCompanionFiles)
{
    file(src, "A1.ext", "main");
    file(src, "A1.dat", "companion");
    file(src, "B.ext", "b");
    // A1 is a prefix of A10, so this file would be copied along if companions were matched by the
    // beginning of the name instead of the whole name before the extension.
    file(src, "A10.dat", "not A1's");
    file(src, ".hidden.ext", "no position");
    file(src, QString(80, 'L') + ".ext", "a name too long to be kept");
    TestDirDoc* to = openDir(dst, targetProject);
    TestDirDoc* from = openDir(src, sourceProject);
    EXPECT_EQ(from->names(), (QStringList{"A1", "B"}));

    select(from, {"A1"});
    CPlacer(from->GetFirstView()).CopySelected();
    EXPECT_EQ(content(dst, "A1.ext"), "main");
    EXPECT_EQ(content(dst, "A1.dat"), "companion");
    EXPECT_FALSE(exists(dst, "A10.dat"));
    EXPECT_FALSE(exists(dst, "B.ext"));
    // The target section is open during the copy, and its list must show the new position without
    // a refresh.
    EXPECT_EQ(to->names(), QStringList{"A1"});
    EXPECT_EQ(static_cast<CDirProjPos*>(to->FindPosition("A1"))->m_szFileName, "A1.ext");
    EXPECT_EQ(from->names(), (QStringList{"A1", "B"}));   // a copy leaves the source alone
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(Transfer, OverwriteAnswersDecideWhichPositionsAreCopied)
{
    struct Case {
        const char* what;
        QList<int> answers;
        QStringList lockedInTarget;
        QStringList asked;
        QStringList replaced;   // of A and C
        bool bCopied;
        QList<int> messageIds;
    };
    // IdOk means "all": it settles A and every later conflict, so C is not asked about. A cancel
    // at C also undoes the Yes given for A, and even B is not copied, so the questions must all
    // come before the first copy. The unknown answer 99 counts like Yes: A is replaced, and C is
    // kept through its own No.
    const QList<Case> cases = {
        {"yes then no", {platform::IdYes, platform::IdNo}, {}, {"A", "C"}, {"A"}, true, {}},
        {"all at the first conflict", {platform::IdOk}, {}, {"A"}, {"A", "C"}, true, {}},
        {"all, a locked one is kept", {platform::IdOk}, {"C"}, {"A"}, {"A"}, true, {24}},
        {"cancel copies nothing", {platform::IdCancel}, {}, {"A"}, {}, false, {}},
        {"cancel at the second", {platform::IdYes, platform::IdCancel}, {}, {"A", "C"}, {}, false, {}},
        {"unknown answer keeps it", {99, platform::IdNo}, {}, {"A", "C"}, {"A"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        auto [from, to] = threeIntoTwo();
        answers = c.answers;
        // Held through pointers because a copied HeldLock would close the shared descriptor and
        // drop the lock. The vector ends with the loop pass, so no lock reaches the next case.
        std::vector<std::unique_ptr<HeldLock>> locks;
        for (const QString& name : c.lockedInTarget) locks.push_back(std::make_unique<HeldLock>(dst + '/' + name + ".ext", false));

        CPlacer(from->GetFirstView()).CopySelected();
        EXPECT_EQ(asked, c.asked);
        for (const char* n : {"A", "C"})
            EXPECT_EQ(content(dst, QString(n) + ".ext"),
                      (c.replaced.contains(n) ? QByteArray("new ") : QByteArray("old ")) + n)
                << n;
        EXPECT_EQ(exists(dst, "B.ext"), c.bCopied);
        EXPECT_EQ(messages->shownIds(), c.messageIds);
        // A and C are listed in the target whether replaced or kept; only B depends on the copy
        // going ahead. Both lists are sorted because the order after a replacement is not what
        // this test is about.
        QStringList expected{"A", "C"};
        if (c.bCopied) expected.append("B");
        QStringList names = to->names();
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);
    }
}

TEST_F(Transfer, AFailedCopyLeavesTheTargetsPositionAsItWas)
{
    auto [from, to] = threeIntoTwo();
    // Added after the target was opened. The new A has no .dat of its own, so this file shows
    // whether the old companions survive a failed replacement.
    file(dst, "A.dat", "old companion");
    TestDirDoc::failingCopies() = {"A"};
    // "All" lets A, B and C go ahead, so only the scripted failure holds A back.
    answers = {platform::IdOk};
    CPlacer(from->GetFirstView()).MoveSelected();

    EXPECT_EQ(content(dst, "A.ext"), "old A");
    EXPECT_EQ(content(dst, "A.dat"), "old companion");
    ASSERT_TRUE(to->FindPosition("A"));
    EXPECT_EQ(content(dst, "C.ext"), "new C");
    EXPECT_EQ(messages->shownIds(), QList<int>{13});
    // The move takes out of the source exactly what was copied.
    EXPECT_EQ(from->names(), QStringList{"A"});
    EXPECT_TRUE(exists(src, "A.ext"));
    EXPECT_FALSE(exists(src, "B.ext"));
    EXPECT_FALSE(exists(src, "C.ext"));
    // No temporary file is left in the target.
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"A.dat", "A.ext", "B.ext", "C.ext"}));
}

TEST_F(Transfer, MovingKeepsALockedSourcePositionAfterCopyingIt)
{
    file(src, "A.ext", "a");
    file(src, "B.ext", "b");
    TestDirDoc* to = openDir(dst, targetProject);
    TestDirDoc* from = openDir(src, sourceProject);
    select(from, {"A", "B"});
    // The lock does not stop B from being read and copied, but it does stop its deletion. B
    // therefore ends up in both sections, reported by a single message 12 that names it.
    HeldLock lock(src + "/B.ext", true);
    CPlacer(from->GetFirstView()).MoveSelected();
    EXPECT_EQ(to->names(), (QStringList{"A", "B"}));
    EXPECT_EQ(from->names(), QStringList{"B"});
    EXPECT_TRUE(exists(src, "B.ext"));
    ASSERT_EQ(messages->shownIds(), QList<int>{12});
    EXPECT_TRUE(messages->shown[0].text.contains("B"));
}

TEST_F(Transfer, NoTargetOrTheSameFolderChangesNothing)
{
    file(src, "A.ext", "a");
    TestDirDoc* from = openDir(src, sourceProject);
    select(from, {"A"});
    target.clear();   // the browser is cancelled
    CPlacer(from->GetFirstView()).MoveSelected();
    target = src;     // the source section chosen
    CPlacer(from->GetFirstView()).MoveSelected();
    // One id after two attempts: the cancelled browser stays silent, and only choosing the source
    // folder itself brings message 21.
    EXPECT_EQ(messages->shownIds(), QList<int>{21});
    EXPECT_EQ(from->names(), QStringList{"A"});
    EXPECT_TRUE(exists(src, "A.ext"));
}

TEST_F(Transfer, DeleteAsksFirstAndKeepsLockedPositions)
{
    struct Case {
        bool all;
        int answer;
        QStringList remaining;
        QList<int> messageIds;
    };
    // With A and C selected and C locked, Yes removes A, keeps C and leaves the unselected B; the
    // question 53 is followed by 12 for the locked position. No ends after the question. Deleting
    // all asks 22 instead and takes A and B, with C again held by its lock.
    const QList<Case> cases = {
        {false, platform::IdYes, {"B", "C"}, {53, 12}},
        {false, platform::IdNo, {"A", "B", "C"}, {53}},
        {true, platform::IdYes, {"C"}, {22, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.all ? "all" : "selected");
        fresh();
        for (const char* n : {"A", "B", "C"}) file(src, QString(n) + ".ext", n);
        file(src, "A.dat", "companion");
        TestDirDoc* from = openDir(src, sourceProject);
        select(from, {"A", "C"});
        HeldLock lock(src + "/C.ext", false);
        // Queued after fresh(), which installs a new set of scripted messages.
        messages->answer(c.answer);
        CPlacer placer(from->GetFirstView());
        c.all ? placer.DeleteAll() : placer.DeleteSelected();
        EXPECT_EQ(from->names(), c.remaining);
        EXPECT_EQ(messages->shownIds(), c.messageIds);
        // The companion shares the fate of its main file: gone when A was deleted, still there
        // when the answer was No.
        EXPECT_EQ(exists(src, "A.dat"), c.remaining.contains("A"));
        EXPECT_TRUE(messages->shown[0].text.contains(from->GetTitle()));
    }
}

TEST_F(Transfer, DraggingOntoAWindowOfAnotherTypeCopiesNothing)
{
    file(src, "A.ext", "a");
    TestDirDoc* from = openDir(src, sourceProject);
    select(from, {"A"});
    // The type is changed on the open document itself, after the selection, so no second window is
    // needed. Holding Shift must not turn the refusal into a move.
    from->m_nTypeMask = QvTypeFem;
    EXPECT_EQ(from->OnDragOverForeign(Qt::ShiftModifier, nullptr), CLinProjDoc::DropEffectNone);
    EXPECT_FALSE(from->OnDropForeign(0, nullptr));
}

TEST_F(Transfer, ACalculationPositionIsReplacedOnlyByACompleteCopy)
{
    addTemplate(109, QvTypeCalc, [] { return std::make_unique<CalcDoc>(); });
    // Asks the position service and not the document, so the checks see what is really stored.
    // "(none)" distinguishes a missing position from one with an empty title.
    auto title = [](const QString& project, const QString& name) {
        AtlsrvPosInfo info;
        info.name = name;
        return atlsrv_GetPosInfo("Bau", project, info) ? info.title : QString("(none)");
    };
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failing copy" : "copy");
        fresh();
        suite.addProject("Bau", "Rechnung" + sourceProject, QvTypeCalc);
        suite.addProject("Bau", "Rechnung" + targetProject, QvTypeCalc);
        // Built after fresh(), so both names carry the numbers of the current pass.
        const QString from = "Rechnung" + sourceProject, to = "Rechnung" + targetProject;
        ASSERT_EQ(suite::createPosition("Bau", from, "P1", "neu", "VT"), AtlsrvDone);
        ASSERT_EQ(suite::createPosition("Bau", from, "P2", "zwei", "VT"), AtlsrvDone);
        QString oldFile;
        // Keeps the file name of the target's old P1, which is how the test later tells whether
        // that file was given up.
        ASSERT_EQ(suite::createPosition("Bau", to, "P1", "alt", "VT", 0, &oldFile), AtlsrvDone);
        target = suite::calculationSectionFolder("Bau", to);
        // The target is opened before the source, so the source is the active window when the copy
        // starts.
        auto* targetDoc = dynamic_cast<CalcDoc*>(qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeCalc, target, to, "Bau")));
        auto* sourceDoc = dynamic_cast<CalcDoc*>(qobject_cast<CProjDoc*>(
            sectionHost.OpenProjectSection(QvTypeCalc, suite::calculationSectionFolder("Bau", from), from, "Bau")));
        ASSERT_TRUE(sourceDoc && targetDoc);
        select(sourceDoc, {"P1", "P2"});
        // Set after fresh(), which clears this list.
        if (failing) TestDirDoc::failingCopies() = {"P1"};
        // One answer is enough: only P1 exists on both sides, and P2 is copied without a question.
        answers = {platform::IdYes};

        CPlacer(sourceDoc->GetFirstView()).CopySelected();
        EXPECT_EQ(title(to, "P1"), failing ? "alt" : "neu");
        // The old file remains exactly when the copy failed. After a good copy P1 carries the new
        // title and its former file has been removed.
        EXPECT_EQ(QFile::exists(target + '/' + oldFile), failing);
        // P2 arrives in both passes, so a failure on P1 does not stop the remaining positions.
        EXPECT_EQ(title(to, "P2"), "zwei");
        EXPECT_EQ(messages->shownIds(), failing ? QList<int>{13} : QList<int>{});
        QStringList names;
        for (CProjPos* p = targetDoc->m_pFirstPos; p; p = p->m_pNext) names.append(p->m_szName);
        EXPECT_EQ(names, (QStringList{"P1", "P2"}));
    }
}

// ---- the directory section on its own --------------------------------------------------------------

TEST_F(Transfer, RenameCopiesUnderTheNewNameAndRefusesWhatCannotBe)
{
    struct Case {
        const char* newName;
        bool lock;
        int messageId;   // 0: renamed
    };
    // "b2" succeeds and is stored in upper case as B2. "B" is already taken (11), a name with a
    // slash or an empty one is not allowed (7), and with A1 locked even the valid name c3 is
    // refused (10).
    const QList<Case> cases = {
        {"b2", false, 0}, {"B", false, 11}, {"x/y", false, 7}, {"", false, 7}, {"c3", true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        fresh();
        file(src, "A1.ext", "main");
        file(src, "A1.dat", "companion");
        file(src, "B.ext", "b");
        TestDirDoc* doc = openDir(src, sourceProject);
        std::unique_ptr<HeldLock> lock;
        if (c.lock) lock = std::make_unique<HeldLock>(src + "/A1.ext", true);
        CProjPos* a1 = doc->FindPosition("A1");
        QString outName;
        CProjPos* outRecord = nullptr;
        const bool ok = doc->RenamePosition(0, "A1", a1, c.newName, outName, outRecord);
        if (c.messageId == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(outName, "B2");
            // The renamed position is reached through outRecord, which must be the one found under
            // B2. The pointer a1 is not used after a successful rename.
            ASSERT_EQ(outRecord, doc->FindPosition("B2"));
            EXPECT_EQ(static_cast<CDirProjPos*>(outRecord)->m_szFileName, "B2.ext");
            EXPECT_EQ(content(src, "B2.ext"), "main");
            EXPECT_EQ(content(src, "B2.dat"), "companion");
            EXPECT_FALSE(exists(src, "A1.ext"));
            EXPECT_FALSE(exists(src, "A1.dat"));
            EXPECT_FALSE(doc->FindPosition("A1"));
            EXPECT_TRUE(messages->shown.isEmpty());
        } else {
            EXPECT_FALSE(ok);
            // On refusal the outputs still name the old position and its old record, so a caller
            // can go on with them either way.
            EXPECT_EQ(outName, "A1");
            EXPECT_EQ(outRecord, a1);
            EXPECT_EQ(messages->shownIds(), QList<int>{c.messageId});
            EXPECT_TRUE(exists(src, "A1.ext"));
        }
    }
}

TEST_F(Transfer, AFailedFileCopyRemovesWhatItCopied)
{
    file(src, "A1.dat", "companion");
    file(src, "A1.ext", "main");
    // A directory already holds the name B2.ext, so the main file's copy must fail while nothing
    // stands in the way of B2.dat.
    QDir().mkpath(dst + "/B2.ext");   // the main file's copy cannot take its name
    TestDirDoc* to = openDir(dst, targetProject);
    EXPECT_EQ(to->CopyPosFiles("A1", "B2", src), 0);
    EXPECT_FALSE(exists(dst, "B2.dat"));
    EXPECT_EQ(messages->shownIds(), QList<int>{41});
    // The check below expects exactly one record, so those left by the first attempt have to go.
    suite::diagnostics::clearRecorded();
    // No file in the source belongs to this name; the copy reports 0 here as well, together with a
    // diagnostic.
    EXPECT_EQ(to->CopyPosFiles("none", "B3", src), 0);
    const auto recorded = suite::diagnostics::recorded();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].text, "Failed fio_listdir:");
}

TEST_F(Transfer, APositionIsFreeOnlyWhenItsMainFileCanBeWrittenAndNobodyLocksIt)
{
    file(src, "A.ext", "a");
    TestDirDoc* doc = openDir(src, sourceProject);
    CProjPos* a = doc->FindPosition("A");
    EXPECT_TRUE(doc->IsPositionFree(a));
    {
        // Each lock sits in its own block, so the flock lock is released before the record lock is
        // tried, and both are gone before the position is tested as free again.
        HeldLock lock(src + "/A.ext", false);
        EXPECT_FALSE(doc->IsPositionFree(a));
    }
    {
        HeldLock lock(src + "/A.ext", true);
        EXPECT_FALSE(doc->IsPositionFree(a));
    }
    EXPECT_TRUE(doc->IsPositionFree(a));
    // The document still holds the record for A, but with its file gone the position must not
    // count as free.
    QFile::remove(src + "/A.ext");
    EXPECT_FALSE(doc->IsPositionFree(a));
}

TEST_F(Transfer, RefreshReadsTheFolderAgain)
{
    file(src, "A.ext", "a");
    TestDirDoc* doc = openDir(src, sourceProject);
    // Both changes happen behind the open document's back, so only the refresh command can bring B
    // in and take A out.
    file(src, "B.ext", "b");
    QFile::remove(src + "/A.ext");
    EXPECT_TRUE(doc->OnCmdMsg(CDirProjDoc::kRefreshCommand, nullptr));
    EXPECT_EQ(doc->names(), QStringList{"B"});
    // The view's model must follow the new list: one row, not the old one with the new one added.
    EXPECT_EQ(doc->GetFirstView()->model()->rowCount(), 1);
}

} // namespace
