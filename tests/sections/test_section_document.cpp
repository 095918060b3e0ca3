// What a section type gets when it does not replace an operation, and the document's own rules.
#include "support/RecordingStream.h"
#include "SectionFixture.h"

#include "base/Diagnostics.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"

using namespace fixture;

namespace {

// Reading also empties the record, so each call returns only what was reported since the previous
// call or the last explicit clear.
QStringList diagnostics()
{
    QStringList texts;
    for (const DiagnosticRecord& r : suite::diagnostics::recorded()) texts.append(r.text);
    suite::diagnostics::clearRecorded();
    return texts;
}


} // namespace

TEST(SectionDocument, DefaultsReportTheMissingOverrideAndDoTheLeastHarm)
{
    CProjDoc doc;
    // The list starts filled, so finding it empty proves that the default clears it and does not
    // merely leave it alone.
    QStringList files{"left over"};
    testsupport::RecordingStreams streams;
    // The report is opened before the diagnostics are cleared, so that nothing recorded while
    // opening it can be counted against the first case.
    PROTO_STREAM report = proto_stream_open_protokoll("ds.cfg", "X", "1", false, "", "", "", "", "", "");
    suite::diagnostics::clearRecorded();
    struct Case {
        const char* what;
        std::function<bool()> call;   // the default's answer is the harmless one
        const char* diagnostic;       // null: none
    };
    // Where the operation gives no answer to check, as with reading and saving, the lambda returns
    // true and the case rests on the diagnostic alone.
    const Case cases[] = {
        {"files", [&] { doc.GetFilesOfSelectedPos(files); return files.isEmpty(); }, "Override CProjDoc::GetFilesOfSelectedPos!"},
        {"print", [&] { return !doc.PrintContents(report); }, nullptr},
        {"read", [&] { doc.ReadPositions(); return true; }, "Override CprojDoc::ReadPositions"},
        {"save", [&] { doc.SavePositions(); return true; }, "Override CprojDoc::SavePositions"},
        {"notification", [&] { return doc.OnDossierDDE(50, "A") == 0; }, "Override CProjDoc::OnDossierDDE to support"},
        {"tabs", [&] { return doc.UpdateProjectTabs() == 0; }, nullptr},
        {"menu item", [&] { return doc.OnInitMenuItem(nullptr, 57600) == 0; }, nullptr},
        {"frame command", [&] { return doc.OnFrameCommand(57600) == 0; }, nullptr},
        {"frame message", [&] { return doc.PreTranslateFrameMessage(nullptr, nullptr) == 0; }, nullptr},
        {"new", [&] { return !doc.OnNewDocument(); }, "OnNewDocument call"},
        {"save to a file", [&] { return !doc.OnSaveDocument("/tmp/x.dsp"); }, "OnSaveDocument: a section document is not saved to a file"},
    };
    for (const Case& c : cases) {
        // The call has to come before diagnostics(), which collects what that call reported. The
        // lists are compared whole, so an additional message fails the case just as a missing one
        // does.
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(diagnostics(), c.diagnostic ? QStringList{c.diagnostic} : QStringList()) << c.what;
    }
    doc.OnPositionsChanged(true, false);
    EXPECT_TRUE(doc.IsModified());
    proto_stream_discard(report);
}

TEST(SectionDocument, PositionListDefaults)
{
    // Declared before doc and therefore destroyed after it, because doc takes over a position that
    // this document created.
    TestDoc named;   // only to name positions
    CLinProjDoc doc;
    suite::diagnostics::clearRecorded();
    // The qualified name calls the base version directly, without virtual dispatch. The caller
    // owns the result until it is appended.
    std::unique_ptr<CProjPos> pos = doc.CLinProjDoc::CreateNewProjPos(nullptr);
    EXPECT_NE(dynamic_cast<CLinProjPos*>(pos.get()), nullptr);
    EXPECT_EQ(pos->m_pDoc, &doc);
    EXPECT_EQ(diagnostics(), QStringList{"Override CLinProjDoc::CreateNewProjPos by leaf class"});
    // The document takes ownership here and pos is empty afterwards, so the rest of the test uses
    // the returned pointer.
    CProjPos* linked = doc.AppendPosition(std::move(pos));
    EXPECT_TRUE(doc.IsPositionFree(linked));
    EXPECT_EQ(diagnostics(), QStringList{"WARNING: CLinProjDoc::IsPositionFree not overrided"});

    QString shown;
    CProjPos* renamed = nullptr;
    // The last two arguments are outputs: the text to show and the record that now stands for the
    // row. The default hands back the same record under the new name.
    EXPECT_TRUE(doc.RenamePosition(0, "", linked, "Neu", shown, renamed));
    EXPECT_EQ(shown, "Neu");
    EXPECT_EQ(renamed, linked);
    EXPECT_EQ(doc.FindPosition("Neu"), linked);

    doc.AppendPosition(named.CreateNewProjPos(nullptr))->SetName("Zwei");
    // The recorder is created before the stream is opened, so it sees the whole output. The
    // comparison below skips the first entry and starts at the bookmark.
    testsupport::RecordingStreams streams;
    PROTO_STREAM report = proto_stream_open_protokoll("ds.cfg", "X", "1", false, "", "", "", "", "", "");
    EXPECT_TRUE(doc.PrintContents(report));
    proto_stream_discard(report);
    // The bookmark names group, project and kind; then one print per name, with no format.
    EXPECT_EQ(streams.log.mid(1), (QStringList{"fmt Bookmark", "str ():0", "fmt -", "str Neu", "str Zwei"}));
}

TEST(SectionDocument, OpeningNamesTheSectionReadsItOnceAndRefusesNamesThatDoNotFit)
{
    TestDoc doc;
    doc.disk = {"A"};
    suite::diagnostics::clearRecorded();
    ASSERT_TRUE(doc.OnOpenDocument("/p/Brücke/Statik", "Brücke", "Bau"));
    EXPECT_EQ(doc.reads, 1);
    EXPECT_FALSE(doc.IsModified());
    // The project folder is the parent of the section folder that was opened.
    EXPECT_EQ(doc.ProjectFolder(), "/p/Brücke");
    EXPECT_TRUE(diagnostics().isEmpty());

    // What the file system takes: a path below 4096 bytes, names of up to 255 bytes.
    QString deepest;
    while (deepest.size() < 4095 - 201) deepest += '/' + QString(199, 'f');
    // Each loop step adds 200 characters and the loop ends at 4000, the first length not below
    // 3894. The rest is a slash and 94 letters, giving 4095. Stopping early leaves room for at
    // least one letter after the slash and keeps each name within 200 characters.
    deepest += '/' + QString(4095 - deepest.size() - 1, 'f');
    ASSERT_EQ(deepest.size(), 4095);
    TestDoc longer;
    // Each of the four calls breaks one limit by a single byte: folder path, folder name, project
    // name, group. All characters are ASCII, so lengths equal bytes. The read count of 0 shows
    // that a refusal comes before any reading.
    EXPECT_FALSE(longer.OnOpenDocument(deepest + 'f', "P", "G"));
    EXPECT_FALSE(longer.OnOpenDocument('/' + QString(256, 'f'), "P", "G"));
    EXPECT_FALSE(longer.OnOpenDocument("/f", QString(256, 'p'), "G"));
    EXPECT_FALSE(longer.OnOpenDocument("/f", "P", deepest + 'g'));
    EXPECT_EQ(longer.reads, 0);
    longer.disk = {"X"};
    // All three arguments sit exactly at their limits and are accepted.
    EXPECT_TRUE(longer.OnOpenDocument(deepest, QString(255, 'p'), deepest));

    // Without the modified flag the next opening would have nothing unsaved to warn about.
    longer.SetModifiedFlag(true);
    EXPECT_TRUE(longer.OnOpenDocument("/f", "P", "G"));
    EXPECT_TRUE(diagnostics().contains("Warning: OnOpenDocument replaces an unsaved document"));
    EXPECT_EQ(longer.names(), QStringList{"X"});   // read again, not added to what was there
}

TEST(SectionDocument, AnOpenSectionIsMarkedForOtherWorkstationsAndTheMarkNeverTravels)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("G");
    const QString project = suite.addProject("G", "P", QvTypeCalc);
    const QString section = project + "/Statik";
    QString error;
    {
        // The inner scope ends the life of both documents before the last check, which looks at
        // what their destruction leaves behind.
        TestDoc first;
        TestDoc second;
        ASSERT_TRUE(first.OnOpenDocument(section, "P", "G"));
        ASSERT_TRUE(second.OnOpenDocument(section, "P", "G"));
        const QList<suite::OpenMark::Entry> marks = suite::OpenMark::list(section);
        // Each open document has its own mark, even for the same section in the same process.
        ASSERT_EQ(marks.size(), 2);
        EXPECT_EQ(suite::holderState(marks[0].owner), suite::HolderState::Ours);
        // the marks of this program's windows stop nothing here
        QString holder;
        EXPECT_FALSE(suite::foreignLockIn(project, holder));
        // a copy of the project does not carry them along
        ASSERT_TRUE(suite::copyProject("G", "P", "G", "Kopie", error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(suite.path("G/Kopie/Statik/.#open")));
        EXPECT_FALSE(suite::projectFiles(section).join(' ').contains(".#open"));
        // Closing one document removes its own mark and leaves the other's in place.
        first.OnCloseDocument();
        EXPECT_EQ(suite::OpenMark::list(section).size(), 1);
        // a restore put a new folder under the window: its next reading marks it again
        QDir(section + "/.#open").removeRecursively();
        second.RefreshPositions(false);
        EXPECT_EQ(suite::OpenMark::list(section).size(), 1);
    }
    // The second document was never closed explicitly; its destructor removed the last mark and
    // the folder with it.
    EXPECT_FALSE(QFileInfo::exists(section + "/.#open"));
}
