/*
 * Supplies frames without windows, a main window that logs its calls, a document fed from a list
 * of names, and a gtest fixture that connects them. A test registers templates with addTemplate,
 * fills nextDisk() and calls open(); new documents take their names from that list, and saves are
 * added to savedLists(). Frames belong to TestFrameHost and own their views. Closing takes two
 * steps: PostClose only sets a flag, and handlePostedCloses() later carries the request out, since
 * no event loop runs here. Both name lists are static, so SetUp clears them for each test.
 */
#pragma once
// Windowless section windows, a main window with scripted project dialogs and a position list
// document whose "disk" is a list of names: the section framework runs as in the program, with a
// test double of the application (testsupport::TestSectionHost).
#include "sections/DocView.h"
#include "sections/Lnprdoc.h"
#include "sections/PositionDoc.h"
#include "sections/Prdoctmp.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSectionHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace fixture {

// Declared ahead because frame and host need each other: the frame refers to the host, whose list
// must be able to destroy complete frames. The frame methods that use the host are therefore
// defined after both classes.
class TestFrameHost;

class TestFrame : public CProjFrame {
public:
    TestFrame(TestFrameHost& host, CProjDoc& doc, CProjDocTemplate& docTemplate);
    // The frame owns its view, which the template hands over as a raw pointer.
    ~TestFrame() override { delete m_view; }

    CDocView* GetActiveView() const override { return m_view; }
    void InitialUpdateFrame(CProjDoc*, bool makeVisible) override
    {
        if (m_view) m_view->OnInitialUpdate();
        visible = makeVisible;
        ++activations;
    }
    void ActivateFrame() override;
    // Only noted, so the frame survives the call that asked for the close.
    void PostClose() override { closePosted = true; }
    void DestroyFrame() override;
    void SetFrameTitle(const QString& text) override { title = text; }

    TestFrameHost& host;
    CDocView* m_view = nullptr;
    bool visible = false;
    bool closePosted = false;
    // Counts the first showing as well as later activations: a frame that is opened and then
    // activated once has 2.
    int activations = 0;
    QString title;
};

// Registers itself as the global frame host for its lifetime and owns the frames.
class TestFrameHost : public CProjFrameHost {
public:
    TestFrameHost() { setInstance(this); }
    ~TestFrameHost() override
    {
        // Unregisters only itself; a host created later may have taken the place, and that one
        // must stay.
        if (instance() == this) setInstance(nullptr);
    }

    CProjFrame* CreateFrame(CProjDoc& doc, CProjDocTemplate& docTemplate) override
    {
        // Lets a test play the case that no window can be created.
        if (refuseFrames) return nullptr;
        frames.push_back(std::make_unique<TestFrame>(*this, doc, docTemplate));
        active = frames.back().get();
        return active;
    }
    // The active frame comes first, the others follow in order of creation: with A, B and C
    // created and B active, the result is B, A, C.
    QList<CProjFrame*> FramesInWindowOrder() const override
    {
        QList<CProjFrame*> order;
        if (active) order.append(active);
        for (const auto& f : frames)
            if (f.get() != active) order.append(f.get());
        return order;
    }
    void ActivateMainWindow() override { ++mainActivations; }

    // What the event loop does with the posted close requests.
    void handlePostedCloses()
    {
        // Collected before any document closes: DestroyFrame() erases from frames, which would
        // invalidate the iterators of a loop still running over that list.
        std::vector<TestFrame*> closing;
        for (const auto& f : frames)
            if (f->closePosted) closing.push_back(f.get());
        for (TestFrame* f : closing) {
            CProjDoc* doc = f->GetActiveDocument();
            // A frame whose document refuses keeps its flag, so the next call asks again.
            if (doc && doc->CanCloseFrame(f)) doc->OnCloseDocument();
        }
        // Carries out pending deleteLater() calls for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void remove(TestFrame* frame)
    {
        // Cleared first, because the erase below destroys the frame and active would be left
        // dangling.
        if (active == frame) active = nullptr;
        std::erase_if(frames, [frame](const auto& f) { return f.get() == frame; });
    }

    std::vector<std::unique_ptr<TestFrame>> frames;
    TestFrame* active = nullptr;
    bool refuseFrames = false;
    int mainActivations = 0;
};

inline TestFrame::TestFrame(TestFrameHost& h, CProjDoc& doc, CProjDocTemplate& docTemplate) : host(h)
{
    m_view = docTemplate.CreateView(doc);
    if (m_view) m_view->SetParentFrame(this);
}
inline void TestFrame::ActivateFrame()
{
    host.active = this;
    ++activations;
}
// Deletes this frame through the host's list, so nothing may touch the frame after the call.
inline void TestFrame::DestroyFrame() { host.remove(this); }

// A main window that records what the sections asked of it; Base is the main window interface
// of the caller's layer (the application's tests add its own calls).
template <class Base>
class RecordingFrame : public Base {
public:
    void activateWindow() override { ++activations; }
    QObject* windowObject() override { return nullptr; }
    int CreateProjectDialog(QString& group, QString& project, quint32&) override
    {
        // Logged before project is overwritten, so the entry shows the name the section passed in.
        asked.append("create " + group + " / " + project);
        // An empty createdProject plays a cancelled dialog: the result is 0 and the names stay.
        // Otherwise the new name is handed back with 1. The other dialogs always confirm and
        // change nothing.
        if (createdProject.isEmpty()) return 0;
        project = createdProject;
        return 1;
    }
    int ProjectInfoDialog(QString& group, QString& project, quint32&) override
    {
        asked.append("info " + group + " / " + project);
        return 1;
    }
    int DeleteProjectDialog(QString& group, QString& project, quint32&) override
    {
        asked.append("delete " + group + " / " + project);
        return 1;
    }
    int CopyProjectDialog(QString& group, QString& project) override
    {
        asked.append("copy " + group + " / " + project);
        return 1;
    }
    void setStatusPrompt(const QString& text) override { status = text; }

    QStringList asked;
    QString createdProject;
    QString status;
    int activations = 0;
};
using TestMainFrame = RecordingFrame<CSectionHostFrame>;

// What the last document wrote when it saved its positions (the document may be gone by then).
inline QList<QStringList>& savedLists()
{
    // One list for the whole test program, since a static in an inline function is shared by all
    // source files. It grows by one entry per save, while TestDoc::saved holds only the latest.
    static QList<QStringList> lists;
    return lists;
}

// A section whose positions are the names in `disk`.
class TestDoc : public PositionDoc<CLinProjDoc> {
public:
    QStringList disk;
    QStringList saved;
    int reads = 0;
    int saves = 0;

    void ReadPositions() override
    {
        ++reads;
        // Each name goes to the end, so the positions keep the order of disk.
        for (const QString& name : disk) AppendNamed(name);
    }
    void SavePositions() override
    {
        ++saves;
        saved.clear();
        for (CProjPos* p = m_pFirstPos; p; p = p->m_pNext) saved.append(p->m_szName);
        savedLists().append(saved);
    }
};

// The disk contents that the next TestDoc starts with.
inline QStringList& nextDisk()
{
    static QStringList names;
    return names;
}

// The factory reads nextDisk() when a document is made, not when the template is registered. A
// test can therefore register first and fill the list afterwards, as long as that happens before
// open().
inline CProjDocTemplate::DocumentFactory testDocs()
{
    return [] {
        auto doc = std::make_unique<TestDoc>();
        doc->disk = nextDisk();
        return std::unique_ptr<CProjDoc>(std::move(doc));
    };
}

// The application's double with a main window, a windowless frame host and templates registered
// in order.
class SectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        suite::setSuiteRootOverride(home.path());
        nextDisk().clear();
        savedLists().clear();
        sectionHost.mainWindow = mainFrame;
    }
    void TearDown() override
    {
        // Closes come before the override is lifted, so documents that close here still see the
        // temporary folder as the suite root.
        host.handlePostedCloses();
        suite::setSuiteRootOverride(QString());
    }

    CProjDocTemplate* addTemplate(int resourceId, int type) { return addTemplate(resourceId, type, testDocs()); }
    CProjDocTemplate* addTemplate(int resourceId, int type, CProjDocTemplate::DocumentFactory documents,
                                  CProjDocTemplate::ViewFactory views = {})
    {
        return sectionHost.addTemplate(resourceId, type, std::move(documents), std::move(views));
    }
    QString makeFolder(const QString& relative)
    {
        const QString path = home.path() + '/' + relative;
        QDir().mkpath(path);
        return path;
    }
    // The outer cast is unchecked: use this only with templates whose factory makes a TestDoc, as
    // the short addTemplate does. If no document comes back, the result is null.
    TestDoc* open(int type, const QString& folder, const QString& project = "Brücke", const QString& group = "Bau")
    {
        return static_cast<TestDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(type, folder, project, group)));
    }

    // Destruction runs from the bottom up: host with its frames and views goes before sectionHost,
    // then the main window that sectionHost points to, and the folder last.
    QTemporaryDir home;
    TestMainFrame mainWindow;
    testsupport::TestSectionHost sectionHost;
    TestFrameHost host;
    // SetUp passes on this pointer and not mainWindow itself, so a derived fixture can put its own
    // main window here before SetUp runs.
    TestMainFrame* mainFrame = &mainWindow;
};

} // namespace fixture
