// The position list document: the record list, the selection taken from the first view, the
// notifications of the suite's programs and the document's life from opening to closing.
#include "SectionFixture.h"

#include "platform/MessageService.h"
#include "base/Diagnostics.h"

using namespace fixture;

namespace {

bool diagnosed(const QString& text)
{
    const auto records = suite::diagnostics::recorded();
    return std::any_of(records.begin(), records.end(), [&](const DiagnosticRecord& r) { return r.text == text; });
}

// Keeps the records that notification 40 brings, and what came after the name.
class AcceptingDoc : public TestDoc {
public:
    // What a section type's delete does besides the record: its files.
    void DeletePosition(CProjPos* position) override
    {
        if (position) filesDeleted.append(position->m_szName);
        TestDoc::DeletePosition(position);
    }
    QStringList filesDeleted;
    bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest) override
    {
        rests.append(rest);
        AppendPosition(std::move(position));
        UpdateAllViews(nullptr);
        return true;
    }
    QStringList rests;
};

class PositionListTest : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        addTemplate(109, 1, [] {
            auto doc = std::make_unique<AcceptingDoc>();
            doc->disk = nextDisk();
            return std::unique_ptr<CProjDoc>(std::move(doc));
        });
        folder = makeFolder("Brücke/Statik");
        nextDisk() = {"A", "B", "C", "D", "E", "F"};
        doc = static_cast<AcceptingDoc*>(open(1, folder));
        ASSERT_NE(doc, nullptr);
        view = doc->GetFirstView();
        ASSERT_NE(view, nullptr);
        messages = &platform::installScriptedMessages();
        suite::diagnostics::clearRecorded();
    }
    void select(const QList<int>& rows)
    {
        view->selectionModel()->clearSelection();
        for (int row : rows) view->selectionModel()->select(view->model()->index(row), QItemSelectionModel::Select);
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row) names.append(view->model()->index(row).data().toString());
        return names;
    }
    int notify(int code, const QString& text, const QString& to = QString())
    {
        return sectionHost.Notify(code, to.isEmpty() ? folder : to, text);
    }

    QString folder;
    AcceptingDoc* doc = nullptr;
    CDocView* view = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(PositionListTest, OpeningReadsOnceAndLeavesTheDocumentUnchanged)
{
    EXPECT_EQ(doc->reads, 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->names(), (QStringList{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(shownNames(), doc->names());
    EXPECT_EQ(doc->m_szProject, "Brücke");
    EXPECT_EQ(doc->m_szGroup, "Bau");
}

TEST_F(PositionListTest, ADeletedPositionIsFoundByItsExactName)
{
    EXPECT_EQ(notify(30, "c"), 1);
    EXPECT_TRUE(diagnosed("Position to delete not found : "));
    EXPECT_EQ(doc->GetPositionCount(), 6);

    EXPECT_EQ(notify(30, "C"), 1);
    EXPECT_EQ(doc->names(), (QStringList{"A", "B", "D", "E", "F"}));
    EXPECT_EQ(shownNames(), doc->names());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->filesDeleted.isEmpty());   // told of a deletion elsewhere: only the record goes
}

TEST_F(PositionListTest, NewsWaitsWhileACallerHoldsRecordsAndComesInOrderAfterwards)
{
    select({1});
    {
        const CRecordHold hold(doc);
        CProjPos* held = doc->FindPosition("B");
        EXPECT_EQ(notify(30, "B"), 1);
        EXPECT_EQ(notify(40, "G"), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(held, doc->FindPosition("B"));   // still the live record
        EXPECT_EQ(doc->names(), (QStringList{"A", "B", "C", "D", "E", "F"}));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->names(), (QStringList{"A", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(shownNames(), doc->names());

    // A refresh asked for meanwhile covers what came with it: the list is read once.
    const int reads = doc->reads;
    {
        const CRecordHold hold(doc);
        doc->ScheduleRefresh();
        EXPECT_EQ(notify(50, ""), 1);
        EXPECT_EQ(notify(30, "A"), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->reads, reads);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->reads, reads + 1);
    EXPECT_EQ(doc->names(), (QStringList{"A", "B", "C", "D", "E", "F"}));   // what the disk has
}

TEST_F(PositionListTest, AnAddedPositionIsNamedByTheTextBeforeTheFirstLineFeed)
{
    struct Case {
        const char* text;
        const char* name;
        const char* rest;
    };
    const Case cases[] = {
        {"G\nG.pos\nmore", "G", "G.pos\nmore"},
        {"H", "H", ""},
        {"\nonly rest", "", "only rest"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notify(40, QString::fromUtf8(c.text)), 1) << c.text;
        ASSERT_NE(doc->m_pLastPos, nullptr);
        EXPECT_EQ(doc->m_pLastPos->m_szName, c.name);
        EXPECT_EQ(doc->rests.last(), c.rest);
    }
    EXPECT_EQ(shownNames().mid(6), (QStringList{"G", "H", ""}));
}

TEST_F(PositionListTest, ASectionThatTakesNoAddedPositionLetsTheRecordGo)
{
    // The base behaviour: a diagnostic, the record deleted (the sanitizer build sees a leak).
    TestDoc plain;
    EXPECT_EQ(plain.OnDossierDDE(40, "X\nrest"), 0);
    EXPECT_TRUE(diagnosed("Override CLinProjDoc::OnDDE_NtfPosAdd. File:"));
    EXPECT_EQ(plain.m_pFirstPos, nullptr);
}

TEST_F(PositionListTest, TextsLongerThanANameAreCut)
{
    const QString longName = QString(100, 'x');
    CProjPos* cut = doc->AppendPosition(doc->CreateNewProjPos(nullptr));
    cut->SetName(longName);
    EXPECT_EQ(cut->m_szName.size(), 79);
    EXPECT_EQ(notify(30, longName), 1);
    EXPECT_EQ(doc->FindPosition(QString(79, 'x')), nullptr);

    EXPECT_EQ(notify(40, QString(300, 'y') + "\nrest"), 1);
    EXPECT_EQ(doc->m_pLastPos->m_szName, QString(79, 'y'));
    EXPECT_EQ(doc->rests.last(), "");   // the line feed lay beyond the 255 characters read

    // A name that would be cut inside a character keeps the whole character out.
    const QString wide = QString(78, 'z') + QString::fromUtf8("\U0001F600");
    CProjPos* pos = doc->AppendPosition(doc->CreateNewProjPos(nullptr));
    pos->SetName(wide);
    EXPECT_EQ(pos->m_szName, QString(78, 'z'));
}

TEST_F(PositionListTest, AChangedPositionIsReadAgainAndOnlyItsRowIsShownAgain)
{
    CProjPos* b = doc->FindPosition("B");
    for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) p->LoadInfo();
    int changedRow = -1;
    int changes = 0;
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        changedRow = from.row() == to.row() ? from.row() : -2;
        ++changes;
    });
    EXPECT_EQ(notify(50, "  B \t"), 1);
    EXPECT_EQ(b->m_bInfoLoaded, 0);
    EXPECT_EQ(doc->FindPosition("A")->m_bInfoLoaded, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changedRow, 1);
    EXPECT_EQ(doc->reads, 1);

    EXPECT_EQ(notify(50, "b"), 1);
    EXPECT_TRUE(diagnosed("Position brought by DDE not found: "));
}

TEST_F(PositionListTest, AChangedListIsReadAgainAndTheSameRowsAreSelected)
{
    struct Case {
        QList<int> before;
        QList<int> after;
    };
    const Case cases[] = {
        {{1, 4, 5}, {1, 4, 5}},
        {{0, 2}, {0, 2}},
        {{3, 7}, {3}},   // a row beyond the new list is dropped
        {{}, {}},
    };
    for (const Case& c : cases) {
        doc->disk = {"P", "Q", "R", "S", "T", "U", "V"};
        select(c.before);
        const int reads = doc->reads;
        EXPECT_EQ(notify(50, QString()), 1);
        EXPECT_EQ(doc->reads, reads + 1);
        EXPECT_EQ(shownNames(), doc->disk);
        EXPECT_EQ(view->SelectedRows(), c.after);
        doc->disk = {"A", "B", "C", "D", "E", "F"};
        notify(50, QString());
    }
    // The positions that stand there now are the selected ones.
    doc->disk = {"Z", "Y", "X", "W", "V", "U"};
    select({1, 4, 5});
    notify(50, QString());
    QStringList selected;
    for (CProjPos* p : doc->GetSelectedPositions()) selected.append(p->m_szName);
    EXPECT_EQ(selected, (QStringList{"Y", "V", "U"}));
}

TEST_F(PositionListTest, CloseNotificationDropsTheRecentEntryAndClosesWithoutSaving)
{
    notify(30, "A");
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(sectionHost.recentEntries().contains(doc->GetTitle()));
    EXPECT_EQ(notify(10, QString()), 1);
    EXPECT_FALSE(sectionHost.recentEntries().contains(QString::fromUtf8("Brücke (Bau)")));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_TRUE(host.frames.front()->closePosted);
    QPointer<CProjDoc> watch(doc);
    host.handlePostedCloses();
    EXPECT_TRUE(host.frames.empty());
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(savedLists().isEmpty());
    EXPECT_EQ(mainFrame->status, QString::fromUtf8("Чтобы вызвать помощь. нужно нажать F1."));
}

TEST_F(PositionListTest, OtherCodesAndOtherFoldersAreNotHandled)
{
    EXPECT_EQ(notify(11, QString()), 0);   // a plain view has no section tabs
    EXPECT_EQ(notify(12, "A"), 0);
    EXPECT_EQ(notify(30, "A", folder + "/other"), 0);
    EXPECT_EQ(doc->GetPositionCount(), 6);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(PositionListTest, ClosingAChangedSectionSavesItWithoutAsking)
{
    notify(30, "B");
    host.frames.front()->PostClose();
    QPointer<CProjDoc> watch(doc);
    host.handlePostedCloses();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(savedLists(), (QList<QStringList>{{"A", "C", "D", "E", "F"}}));
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(PositionListTest, SelectionAndFocusComeFromTheFirstView)
{
    select({4, 1});
    view->selectionModel()->setCurrentIndex(view->model()->index(3), QItemSelectionModel::NoUpdate);
    QStringList names;
    for (CProjPos* p : doc->GetSelectedPositions()) names.append(p->m_szName);
    EXPECT_EQ(names, (QStringList{"B", "E"}));
    EXPECT_EQ(doc->GetFocusedPosition(), nullptr);   // the focused row is not selected
    view->selectionModel()->setCurrentIndex(view->model()->index(4), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(doc->GetFocusedPosition(), doc->FindPosition("E"));

    // A deleted record leaves its row without data until the list is rebuilt.
    doc->DeletePosition(doc->FindPosition("B"));
    EXPECT_EQ(view->model()->index(1).data(CPosListModel::RecordRole).value<quintptr>(), 0u);
    EXPECT_EQ(view->model()->rowCount(), 6);
    names.clear();
    for (CProjPos* p : doc->GetSelectedPositions()) names.append(p->m_szName);
    EXPECT_EQ(names, (QStringList{"E"}));
}

TEST(PositionList, DeletingTheOnlyRecordEmptiesTheList)
{
    TestDoc doc;
    CProjPos* only = doc.AppendPosition(doc.CreateNewProjPos(nullptr));
    EXPECT_EQ(doc.m_pFirstPos, only);
    EXPECT_EQ(doc.m_pLastPos, only);
    doc.DeletePosition(only);
    EXPECT_EQ(doc.m_pFirstPos, nullptr);
    EXPECT_EQ(doc.m_pLastPos, nullptr);

    // A record that was never linked stays its maker's (the sanitizer build sees a double free).
    auto unlinked = doc.CreateNewProjPos(nullptr);
    doc.DeletePosition(unlinked.get());
    EXPECT_EQ(unlinked->m_pDoc, &doc);
}

TEST(PositionList, UnlinkingKeepsBothDirectionsAndAChainBecomesTheList)
{
    TestDoc doc;
    for (const char* name : {"A", "B", "C", "D"}) doc.AppendPosition(doc.CreateNewProjPos(nullptr))->SetName(name);
    auto backwards = [&] {
        QStringList names;
        for (CProjPos* p = doc.m_pLastPos; p; p = p->m_pPrev) names.append(p->m_szName);
        return names;
    };
    doc.DeletePosition(doc.FindPosition("A"));
    doc.DeletePosition(doc.FindPosition("C"));
    EXPECT_EQ(doc.names(), (QStringList{"B", "D"}));
    EXPECT_EQ(backwards(), (QStringList{"D", "B"}));

    // Reordered as sorting does it: D then B.
    CProjPos* b = doc.FindPosition("B");
    CProjPos* d = doc.FindPosition("D");
    d->m_pNext = b;
    b->m_pPrev = d;
    b->m_pNext = nullptr;
    d->m_pPrev = nullptr;
    doc.SetPositionChain(d);
    EXPECT_EQ(doc.names(), (QStringList{"D", "B"}));
    EXPECT_EQ(doc.m_pLastPos, b);

    CProjPos copyFrom;
    copyFrom.SetName("B");
    auto copy = doc.CreateNewProjPos(&copyFrom);
    EXPECT_EQ(copy->m_szName, "B");
    EXPECT_EQ(copy->m_pDoc, &doc);
    EXPECT_EQ(doc.FindPosition("B"), b);   // the unlinked copy is not in the list
    EXPECT_FALSE(doc.IsPositionFreeByName("nothing"));
    EXPECT_TRUE(diagnosed("position not found : "));
}

TEST(PositionList, FindingByNameFollowsRenamesDeletesAndNamesListedTwice)
{
    TestDoc doc;
    for (const char* name : {"A", "B", "A", "C"}) doc.AppendPosition(doc.CreateNewProjPos(nullptr))->SetName(name);
    auto nth = [&](int n) {
        CProjPos* p = doc.m_pFirstPos;
        while (n-- > 0) p = p->m_pNext;
        return p;
    };
    CProjPos* firstA = nth(0);
    CProjPos* secondA = nth(2);
    EXPECT_EQ(doc.FindPosition("A"), firstA);   // the first of the list
    EXPECT_EQ(doc.FindPosition("C"), nth(3));
    EXPECT_EQ(doc.FindPosition("a"), nullptr);  // exact names

    // Renamed: found by the new name only; the other record of the old name is found now.
    firstA->SetName("D");
    EXPECT_EQ(doc.FindPosition("D"), firstA);
    EXPECT_EQ(doc.FindPosition("A"), secondA);
    firstA->SetName("A");
    EXPECT_EQ(doc.FindPosition("A"), firstA);
    doc.DeletePosition(firstA);
    EXPECT_EQ(doc.FindPosition("A"), secondA);
    doc.DeletePosition(secondA);
    EXPECT_EQ(doc.FindPosition("A"), nullptr);

    // A record made but not linked is not found; once appended it is.
    auto made = doc.CreateNewProjPos(nullptr);
    made->SetName("E");
    EXPECT_EQ(doc.FindPosition("E"), nullptr);
    CProjPos* e = doc.AppendPosition(std::move(made));
    EXPECT_EQ(doc.FindPosition("E"), e);

    // A name written straight into the record (not through SetName) no longer finds it.
    e->m_szName = "F";
    EXPECT_EQ(doc.FindPosition("E"), nullptr);
    EXPECT_EQ(doc.FindPosition("F"), e);   // the look-up of the old name made the index again
    doc.DeleteContents();
    EXPECT_EQ(doc.FindPosition("B"), nullptr);
}
