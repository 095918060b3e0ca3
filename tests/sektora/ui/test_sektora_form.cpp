// The Sektora section's window: the picture pane at the right of the list, the preview of the
// focused profile decoded off the user-interface thread, what the pane shows after the list was
// read again (the records that the picture came from are freed then), and a picture file
// rewritten in place.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "platform/MessageService.h"
#include "sections/ui/PictureCtrl.h"
#include "sections/ui/PosList.h"
#include "sektora/SektoraDemo.h"
#include "sektora/SektoraDoc.h"
#include "sektora/SektoraView.h"
#include "sektora/ui/SektoraForm.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace fixture;

namespace {

// A section window that shows the view in the form the program makes for it.
class FormHost;
// Stands in for the program's window: it owns the view and the form made for it, and leaves the
// calls for activation and title empty because the tests don't depend on them.
class FormFrame : public CProjFrame {
public:
    FormFrame(FormHost& host, CProjDoc& doc, CProjDocTemplate& docTemplate) : m_host(host)
    {
        view = docTemplate.CreateView(doc);
        // The view gets its frame before the form is created, so that the form's construction
        // already finds a view that belongs to a frame.
        if (view) view->SetParentFrame(this);
        widget.reset(CProjViewForm::CreateViewWidget(view, nullptr));
        widget->resize(800, 460);
    }
    ~FormFrame() override
    {
        // The form works on the view and has to go first. Left to the member's own destruction it
        // would outlive the view, which is deleted in this body.
        widget.reset();
        delete view;
    }
    CDocView* GetActiveView() const override { return view; }
    void InitialUpdateFrame(CProjDoc*, bool) override
    {
        if (view) view->OnInitialUpdate();
        widget->show();
    }
    void ActivateFrame() override {}
    void PostClose() override {}
    // Defined after FormHost, because it uses the host's list and the class is merely declared at
    // this point.
    void DestroyFrame() override;
    void SetFrameTitle(const QString&) override {}

    CDocView* view = nullptr;
    std::unique_ptr<QWidget> widget;

private:
    FormHost& m_host;
};

// Takes the place of the program's frame host for as long as it lives, and owns the frames it
// hands out as plain pointers.
class FormHost : public CProjFrameHost {
public:
    FormHost() { setInstance(this); }
    ~FormHost() override
    {
        // Clears the entry only while it is still its own, so a host installed later isn't
        // removed.
        if (instance() == this) setInstance(nullptr);
    }
    CProjFrame* CreateFrame(CProjDoc& doc, CProjDocTemplate& docTemplate) override
    {
        frames.push_back(std::make_unique<FormFrame>(*this, doc, docTemplate));
        return frames.back().get();
    }
    QList<CProjFrame*> FramesInWindowOrder() const override
    {
        QList<CProjFrame*> all;
        for (const auto& f : frames) all.append(f.get());
        return all;
    }
    void ActivateMainWindow() override {}
    std::vector<std::unique_ptr<FormFrame>> frames;
};

void FormFrame::DestroyFrame()
{
    // Taking the frame out of the list deletes it, so nothing may use its members after this line.
    // The search compares addresses only.
    std::erase_if(m_host.frames, [this](const auto& f) { return f.get() == this; });
}

class SektoraForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before a section is opened: open expects the widget made for the view to be
        // a CSektoraForm.
        sektora::ui::installSektoraForm();
        sectionHost.mainWindow = &mainWindow;
        sectionHost.addTemplate(makeSektoraTemplate());
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeSektora);
        ASSERT_TRUE(qvproj_GetProjectDir("Bau", "Halle", QvTypeSektora, folder));
        platform::installScriptedMessages();
    }
    void TearDown() override
    {
        for (const auto& frame : host.frames)
            if (CProjDoc* doc = frame->GetActiveDocument()) doc->m_bAutoDelete = true;
        // Ends because closing a document takes its frame out of the list through DestroyFrame. A
        // frame without a document would stay, so the loop breaks off there.
        while (!host.frames.empty()) {
            CProjDoc* doc = host.frames.back()->GetActiveDocument();
            if (!doc) break;
            doc->OnCloseDocument();
        }
        // Objects released with deleteLater would otherwise wait for an event loop that doesn't
        // run any more; here they go while the fixture's members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setMessagePresenter(nullptr);
    }
    void writePicture(const QString& name, const QImage& image)
    {
        ASSERT_TRUE(image.save(folder + '/' + name, "PNG"));
    }
    // Opens the section as the program would and fills doc, view and form. A test writes the files
    // it needs before this call, or has the document read the list again.
    void open()
    {
        doc = qobject_cast<CSektoraProjDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeSektora, folder, "Halle", "Bau")));
        ASSERT_NE(doc, nullptr);
        view = qobject_cast<CSektoraProjView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        form = qobject_cast<CSektoraForm*>(host.frames.back()->widget.get());
        ASSERT_NE(form, nullptr);
        // Without waiting for the window, the positions read by the tests could still be those
        // from before the layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // Makes the named row current, as a click in the list would, and returns when its preview has
    // been decoded. A name that isn't in the list leaves the focus where it was.
    void focus(const QString& name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->RowName(row) == name)
                view->selectionModel()->setCurrentIndex(view->model()->index(row), QItemSelectionModel::ClearAndSelect);
        settle();
    }
    // The decoding that the focus started has ended and the pane shows its outcome.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !view->PreviewPending(); }, 20000)); }
    const QImage& shown() const { return form->pictureCtrl()->picture(); }
    QString text() const { return form->pictureCtrl()->windowText(); }

    // Members are destroyed from the last to the first, so host and its frames go before the main
    // window, the section host and the suite with its folders.
    testsupport::SuiteFixture suite;
    testsupport::TestSectionHost sectionHost;
    TestMainFrame mainWindow;
    FormHost host;
    QString folder;
    // These three point to objects owned elsewhere: view and form belong to the frame and must not
    // be used once it has been destroyed.
    CSektoraProjDoc* doc = nullptr;
    CSektoraProjView* view = nullptr;
    CSektoraForm* form = nullptr;
};

} // namespace

TEST_F(SektoraForm, ThePictureTakesTheSquareAtTheRightOfTheList)
{
    ASSERT_TRUE(testsupport::writeAll(folder + "/I200.dsd", "[Profil]\n"));
    open();
    const QRect list = form->list()->geometry();
    const QRect picture = form->pictureCtrl()->geometry();
    const QRect area = list.united(picture);
    EXPECT_EQ(area.width(), form->width());
    EXPECT_EQ(picture.width(), picture.height());
    // The square's side is the smaller of the full height and half the width, so the list keeps at
    // least half of the window.
    EXPECT_EQ(picture.width(), std::min(area.height(), area.width() / 2));
    EXPECT_EQ(picture.right(), area.right());
    EXPECT_EQ(picture.top(), list.top());
    // QRect's right is the last column inside the rectangle, so adding 1 means that the two touch
    // without a gap.
    EXPECT_EQ(list.right() + 1, picture.left());
    // A window twice as wide as high below its tabs: the list gets half.
    form->resize(2 * list.height() + 2, form->height());
    // Half the width is now one pixel more than the height, so the height is the limit.
    EXPECT_EQ(form->pictureCtrl()->width(), list.height());
    form->resize(300, form->height());
    // Now half of 300 is less than the height and sets the side; the square no longer reaches the
    // bottom.
    EXPECT_EQ(form->pictureCtrl()->width(), 150);
    EXPECT_EQ(form->list()->width(), 150);
}

TEST_F(SektoraForm, ThePaneShowsTheFocusedProfilesPreviewAlsoAfterTheListWasReadAgain)
{
    ASSERT_TRUE(testsupport::writeAll(folder + "/I200.dsd", "[Profil]\n"));
    ASSERT_TRUE(testsupport::writeAll(folder + "/U160.dsd", "[Profil]\n"));
    // Drawn much larger than the pane, so that the check below can tell a reduced picture from one
    // kept at full size.
    writePicture("I200.png", sektora::drawProfilePicture("I", 2000));
    open();
    focus("I200");
    ASSERT_FALSE(shown().isNull());
    // Decoded for the pane, not at the file's size.
    EXPECT_LE(shown().width(), std::max(form->pictureCtrl()->width(), form->pictureCtrl()->height()));
    // The text is set even while a picture is shown, so it can't be used to tell whether there is
    // one; the picture itself has to be checked.
    EXPECT_EQ(text(), QString::fromUtf8("Нет предпросмотра для I200"));

    // The records go while the pane still shows what came from one of them: a repaint then draws
    // the pane's own copy.
    doc->DeleteContents();
    form->pictureCtrl()->repaint();
    form->repaint();
    // Reads new records from the folder. The focus must come back to the same name, and the
    // preview is decoded anew, hence the wait.
    doc->Refresh();
    settle();
    EXPECT_EQ(view->RowName(view->FocusedRow()), "I200");
    EXPECT_FALSE(shown().isNull());
    form->pictureCtrl()->repaint();

    focus("U160");
    // This profile has no picture file, so the previous profile's picture must not stay in the
    // pane.
    EXPECT_TRUE(shown().isNull());
    EXPECT_EQ(text(), QString::fromUtf8("Нет предпросмотра для U160"));

    // A program rewrites the picture in place (no name changes): the focus reads it again.
    const QDateTime before = QFileInfo(folder + "/I200.png").lastModified();
    // Only the shape matters: 600 by 200 is three times as wide as high, which tells the new
    // picture from the old one.
    writePicture("I200.png", QImage(600, 200, QImage::Format_RGB32));
    QFile file(folder + "/I200.png");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A rewrite this soon could leave the file with the same time as before; ten seconds more make
    // the change certain to show.
    ASSERT_TRUE(file.setFileTime(before.addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    focus("I200");
    ASSERT_FALSE(shown().isNull());
    // The ratio is compared with a tolerance because scaling rounds to whole pixels: 400 by 133
    // gives 3.008.
    EXPECT_NEAR(double(shown().width()) / shown().height(), 3.0, 0.05);

    view->selectionModel()->clear();
    view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // With no row current, the pane drops its picture and shows the general text, which names no
    // profile.
    view->UpdateStatusText();
    EXPECT_TRUE(shown().isNull());
    EXPECT_EQ(text(), QString::fromUtf8("Предпросмотр недоступен"));
}

TEST_F(SektoraForm, AnEmptySectionSaysThatNoPreviewIsAvailable)
{
    open();
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_TRUE(shown().isNull());
    // An empty list gives the same text as a list without focus, and opening it still has to
    // produce the complete form.
    EXPECT_EQ(text(), QString::fromUtf8("Предпросмотр недоступен"));
}
