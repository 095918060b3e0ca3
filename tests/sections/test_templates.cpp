// Choosing the template that opens a section, opening it with its window, and the section titles.
#include "SectionFixture.h"

#include "platform/MessageService.h"
#include "base/Diagnostics.h"

using namespace fixture;

namespace {

// Looks for a recorded diagnostic whose text equals the given one exactly; a longer message that
// merely contains it does not count. The records pile up until clearRecorded, so a hit may stem
// from an earlier step of the same test.
bool diagnosed(const QString& text)
{
    const auto records = suite::diagnostics::recorded();
    return std::any_of(records.begin(), records.end(), [&](const DiagnosticRecord& r) { return r.text == text; });
}

class TemplateTest : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // The program's registration order.
        project = addTemplate(82, 0x8000);
        // Two templates with type 0, registered ahead of the ordinary ones. They share no bit with
        // a requested type, and a request for type 0 must not fall to them either.
        addTemplate(88, 0);
        addTemplate(92, 0);
        fem = addTemplate(4, 4);
        word = addTemplate(108, 32);
        sektora = addTemplate(141, 1024);
        calc = addTemplate(109, 1);
        messages = &platform::installScriptedMessages();
        // Whatever was recorded before the test would otherwise satisfy diagnosed().
        suite::diagnostics::clearRecorded();
    }
    CProjDocTemplate* project = nullptr;
    CProjDocTemplate* fem = nullptr;
    CProjDocTemplate* word = nullptr;
    CProjDocTemplate* sektora = nullptr;
    CProjDocTemplate* calc = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(TemplateTest, TheBestFittingTemplateOpensTheSection_TheFirstOfEqualOnesWins)
{
    struct Case {
        int type;
        int expectedResource;   // 0: nothing opens
        const char* title;
    };
    // Each row holds a requested type, the resource id of the template that must win, and the
    // title. 4 | 32 | 1024 shares one bit with each of the templates 4, 108 and 141, so they tie
    // and 4, registered first, wins. 32 | 1 ties 108 with 109, and 108 was registered earlier.
    const Case cases[] = {
        {0x8000, 82, "Brücke (Bau)"},
        {1, 109, "Brücke (Bau)"},
        {32, 108, "Brücke (Bau)"},
        {4 | 32 | 1024, 4, "Brücke (Bau)"},   // a shared bit: the first registered of them
        {32 | 1, 108, "Brücke (Bau)"},
        {0x20000 | 32, 108, "Brücke (Bau) открыт как Документы"},
        {2, 0, nullptr},        // no template carries the bit
        {0, 0, nullptr},        // an unknown section type: not the archive templates' 0
        {0x20000, 0, nullptr},  // a folder of no known kind: the open-as dialog would decide
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a folder of its own, since a folder that is already open would be
        // matched by its open document and not by type alone.
        const QString folder = makeFolder(QString("case%1").arg(n++));
        TestDoc* doc = open(c.type, folder);
        // Rows without a resource have a null title, so they must leave the loop before the title
        // is converted and compared.
        if (!c.expectedResource) {
            EXPECT_EQ(doc, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(doc, nullptr) << c.type;
        EXPECT_EQ(doc->GetDocTemplate()->resourceId(), c.expectedResource) << c.type;
        EXPECT_EQ(doc->GetTitle(), QString::fromUtf8(c.title)) << c.type;
        // The window just opened is the last in host.frames, whereas the recent entries have the
        // newest first. value(0) yields an empty string on an empty list, so a missing entry shows
        // up as a failed comparison.
        EXPECT_EQ(host.frames.back()->title, doc->GetTitle());
        EXPECT_EQ(sectionHost.recentEntries().value(0), doc->GetTitle());
        EXPECT_TRUE(host.frames.back()->visible);
        EXPECT_EQ(doc->m_szSectionDir, folder);
    }
    EXPECT_TRUE(diagnosed("OpenProjectSection: no section template fits and the open-as dialog is not available"));
}

// The scores are 5 for a folder this template has open, 4 for an equal type, 3 for a shared bit
// and 0 for no match. The last argument receives the open document, or null when there is none.
TEST_F(TemplateTest, MatchSectionScoresAnOpenFolderThenTheTypeByValueThenASharedBit)
{
    const QString folder = makeFolder("Brücke/Statik");
    QObject* found = nullptr;
    EXPECT_EQ(calc->MatchSection(1, folder, found), 4);
    // 3 is 1 | 2: it shares bit 1 with the template's type without being equal to it, hence 3 and
    // not 4. The type 4 on the next line has no bit in common and scores 0.
    EXPECT_EQ(calc->MatchSection(3, folder, found), 3);
    EXPECT_EQ(calc->MatchSection(4, folder, found), 0);
    EXPECT_EQ(project->MatchSection(0x8000, folder, found), 4);
    EXPECT_EQ(project->MatchSection(0x8001, folder, found), 3);
    EXPECT_EQ(found, nullptr);
    TestDoc* doc = open(1, folder);
    ASSERT_NE(doc, nullptr);
    // Type 4 shares nothing with this template, yet the open folder alone gives 5. The trailing
    // slash must not make it a different folder.
    EXPECT_EQ(calc->MatchSection(4, folder + "/", found), 5);
    EXPECT_EQ(found, doc);
    // A path that only begins with the open folder's path is another folder. found still points to
    // the document from the call before, so this also checks that it is reset to null.
    EXPECT_EQ(calc->MatchSection(1, folder + "x", found), 4);
    EXPECT_EQ(found, nullptr);

    // What a section type names in its slot.
    const auto slotTemplate = makeSectionTemplate<109, 1, TestDoc>();
    EXPECT_EQ(slotTemplate->sectionType(), 1);
    // The folder is open at this moment, but through calc. A second template with the same
    // resource and type does not see that document and gets 4 for the type instead of 5.
    EXPECT_EQ(slotTemplate->MatchSection(1, folder, found), 4);   // its own documents only
}

TEST_F(TemplateTest, AnOpenSectionIsActivated_NothingNewOpens)
{
    const QString folder = makeFolder("Brücke/Statik");
    TestDoc* first = open(1, folder);
    ASSERT_NE(first, nullptr);
    // The second section takes over as the active window, so that reopening the first one has a
    // visible effect.
    const QString other = makeFolder("Brücke/Dokumente");
    ASSERT_NE(open(32, other), nullptr);
    const QStringList recent = sectionHost.recentEntries();
    // Counted after both openings, so the difference below comes from the repeated open alone.
    const int activations = host.frames.front()->activations;

    EXPECT_EQ(open(1, folder), first);
    EXPECT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.active, host.frames.front().get());
    EXPECT_EQ(host.frames.front()->activations, activations + 1);
    EXPECT_EQ(mainFrame->activations, 1);
    EXPECT_EQ(sectionHost.recentEntries(), recent);
    // One read in all: activating an open section does not load it again.
    EXPECT_EQ(first->reads, 1);
}

TEST_F(TemplateTest, OpeningAnOpenFolderAsAnotherTypeClosesItsWindowAndOpensANewOne)
{
    const QString folder = makeFolder("Brücke/Sektion");
    TestDoc* asCalc = open(1, folder);
    ASSERT_NE(asCalc, nullptr);
    TestFrame* oldFrame = host.frames.front().get();
    TestDoc* asFem = open(4, folder);
    ASSERT_NE(asFem, nullptr);
    EXPECT_NE(asFem, asCalc);
    EXPECT_EQ(asFem->GetDocTemplate(), fem);
    // The close is only posted, so the old frame still exists here and may be examined. It leaves
    // host.frames when handlePostedCloses runs, after which oldFrame must not be used.
    EXPECT_TRUE(oldFrame->closePosted);
    host.handlePostedCloses();
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.frames.front()->GetActiveDocument(), asFem);
    EXPECT_TRUE(calc->documents().isEmpty());
}

namespace {
// Answers the missing-folder question: Retry until the folder exists after `createAfter` answers.
class FolderAppears : public platform::MessagePresenter {
public:
    FolderAppears(QString folder, int createAfter) : m_folder(std::move(folder)), m_createAfter(createAfter) {}
    int present(const platform::MessageRequest& request) override
    {
        // The request is appended before the size is compared, so the count includes the current
        // question. With createAfter 3 the folder appears during the third question, and the Retry
        // returned for it succeeds.
        shown.append(request);
        if (shown.size() == m_createAfter) QDir().mkpath(m_folder);
        return platform::IdRetry;
    }
    bool presentsOnAnyThread() const override { return true; }
    QList<platform::MessageRequest> shown;

private:
    QString m_folder;
    int m_createAfter;
};
} // namespace

TEST_F(TemplateTest, AMissingFolderIsAskedForUntilItIsThereOrTheUserCancels)
{
    // The path is put together by hand because makeFolder would create the folder.
    const QString folder = home.path() + "/Brücke/Statik";
    // Retry leads to a second look at the folder, still missing, and so to a second question,
    // which Cancel ends: two messages in all.
    messages->answer(platform::IdRetry);
    messages->answer(platform::IdCancel);
    EXPECT_EQ(open(1, folder), nullptr);
    ASSERT_EQ(messages->shown.size(), 2);
    const platform::MessageRequest& asked = messages->shown.front();
    EXPECT_EQ(asked.id, 25);
    EXPECT_EQ(asked.buttons, platform::MsgButtons::RetryCancel);
    EXPECT_EQ(asked.icon, platform::MsgIcon::Question);
    EXPECT_TRUE(asked.text.contains(folder)) << asked.text.toStdString();
    EXPECT_TRUE(host.frames.empty());
    EXPECT_TRUE(calc->documents().isEmpty());

    auto presenter = std::make_unique<FolderAppears>(folder, 3);
    // Ownership of the presenter passes to the message service, so a plain pointer is kept for
    // reading the count. It is last used before the presenter is replaced at the end of the test.
    FolderAppears* appears = presenter.get();
    platform::setMessagePresenter(std::move(presenter));
    TestDoc* doc = open(1, folder);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(appears->shown.size(), 3);
    EXPECT_EQ(doc->reads, 1);
    platform::setMessagePresenter(nullptr);
}

TEST_F(TemplateTest, FailuresLeaveNothingOpen)
{
    const QString folder = makeFolder("Brücke/Statik");

    // First failure: the host gives no window. The document made for it must not stay in the
    // template's list.
    host.refuseFrames = true;
    EXPECT_EQ(open(1, folder), nullptr);
    EXPECT_EQ(messages->shownIds(), QList<int>{61700});
    EXPECT_TRUE(calc->documents().isEmpty());
    host.refuseFrames = false;

    // A section type that makes no document.
    CProjDocTemplate broken(77, 64, [] { return std::unique_ptr<CProjDoc>(); });
    EXPECT_EQ(broken.OpenSection(64, folder, "Brücke", "Bau"), nullptr);
    EXPECT_TRUE(diagnosed("CProjDocTemplate::CreateNewDocument returned NULL"));
    // The list is cumulative: one message from the refused window and one from the missing
    // document.
    EXPECT_EQ(messages->shownIds(), (QList<int>{61700, 61700}));

    // A document that cannot read its section: the window goes with it.
    class Unreadable : public TestDoc {
    public:
        bool OnOpenDocument(const QString&, const QString&, const QString&) override { return false; }
    };
    CProjDocTemplate unreadable(78, 64, [] { return std::unique_ptr<CProjDoc>(new Unreadable); });
    EXPECT_EQ(unreadable.OpenSection(64, folder, "Brücke", "Bau"), nullptr);
    EXPECT_TRUE(diagnosed("CDocument::OnOpenDocument returned FALSE"));
    // The window is gone without handlePostedCloses being called, so a failed read does not leave
    // it waiting for a posted close.
    EXPECT_TRUE(host.frames.empty());
    EXPECT_TRUE(unreadable.documents().isEmpty());
    // Checked last, so it covers all three failures: none of them may enter the recent list.
    EXPECT_TRUE(sectionHost.recentEntries().isEmpty());
}

TEST(SectionEntry, ShortAndLongForms)
{
    struct Case {
        int type;
        bool longForm;
        const char* expected;
    };
    // The type 0x8000 reads the same in both forms, while others gain their kind's name after a
    // colon in the long form. With the bit 0x20000 the short form names the kind as well: 0x20000
    // | 4 gives "открыт как КЭМ". For 0x20000 | 0x8000 that name is empty, which leaves the
    // trailing space.
    const Case cases[] = {
        {0x8000, false, "P (G)"},
        {0x8000, true, "P (G)"},
        {1, false, "P (G)"},
        {1, true, "P (G) : ВЕЛТРА"},
        {32, true, "P (G) : Документы"},
        {0x20000 | 4, false, "P (G) открыт как КЭМ"},
        {0x20000 | 4, true, "P (G) : КЭМ"},
        {0x20000 | 0x8000, false, "P (G) открыт как "},
        {0x100, false, ""},   // a section type that the services do not know
        {0, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProjDocTemplate::FormatSectionEntry(c.type, "P", "G", c.longForm), QString::fromUtf8(c.expected))
            << c.type << " " << c.longForm;
    // The table has already formatted 0x100 and left its diagnostic behind; without clearing, the
    // check below would pass on that old record.
    suite::diagnostics::clearRecorded();
    CProjDocTemplate::FormatSectionEntry(0x100, "P", "G", false);
    EXPECT_TRUE(diagnosed("Failed to call projtype_BGInfoByType"));
}
