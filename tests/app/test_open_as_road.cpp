// The application's roads into the open-as dialog, with the main window's dialog scripted: a
// folder that no template claims is offered with the templates of this build (the project page
// and the archive kinds are handed on, the dialog leaves them out), the template chosen opens it,
// a cancel opens nothing; the browser's convert button leads to the convert dialog.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"

#include "app/Dossier.h"
#include "platform/MessageService.h"

#include <QDir>

using namespace fixture;

namespace {

class OpenAsFrame : public RecordingFrame<CMainFrameHost> {
public:
    QSize screenSize() const override { return {1024, 768}; }
    void setNormalRect(const app::WinRect&) override {}
    void showWindow(int) override {}
    void reloadBackgroundOption() override {}

    int OpenAsDialog(int resource, const QString& folder, const QString& project, const QString& group,
                     const QList<OpenAsTemplate>& templates, int& chosen) override
    {
        calls.append(QStringLiteral("%1 %2 %3 %4").arg(resource).arg(folder, project, group));
        offered = templates;
        chosen = answer;
        return answer >= 0 ? OpenAsOk : OpenAsCancel;
    }
    int BrowseProjectDialog(CSectionAddress& address) override
    {
        address = browsed;
        return CMainFrameHost::BrowseConvert;
    }

    QStringList calls;
    QList<OpenAsTemplate> offered;
    int answer = -1;
    CSectionAddress browsed;
};

class OpenAsRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite.addGroup("Bau");
        app.LocateProfile(false);
        auto frame = std::make_unique<OpenAsFrame>();
        mainFrame = frame.get();
        app.attachMainFrame(std::move(frame));
        const struct {
            int resource, type;
            const char* strings;
            bool built;
        } kinds[] = {
            {82, 0x8000, "qv-Projekt\n\nQvProj\n\n.qvp", true}, {88, 0, "\n\n\n\n.dsb", true},
            {4, 4, "\nFEM\nFEM Projekt", false},                 {108, 32, "\nДокументы\nДокументы", true},
            {109, 1, "\nВЕЛТРА\nПроект ВЕЛТРА", true},
        };
        for (const auto& s : kinds) {
            CRegisteredTemplate entry;
            entry.resourceId = s.resource;
            entry.sectionType = s.type;
            entry.documentString = QString::fromUtf8(s.strings);
            if (s.built) entry.impl = std::make_unique<CProjDocTemplate>(s.resource, s.type, testDocs());
            app.docManager().AddDocTemplate(std::move(entry));
        }
        messages = &platform::installScriptedMessages();
        plain = suite.path("Ablage");
        QDir().mkpath(plain);
    }
    void TearDown() override { host.handlePostedCloses(); }

    testsupport::SuiteFixture suite;
    CDossierApp app;
    TestFrameHost host;
    OpenAsFrame* mainFrame = nullptr;
    platform::ScriptedMessages* messages = nullptr;
    QString plain;
};

TEST_F(OpenAsRoad, AFolderNoTemplateClaimsOpensWithTheTemplateChosenInTheDialog)
{
    mainFrame->answer = 2;   // the documents template of the list offered
    QObject* opened = app.OpenProjectSection(QvTypeFolder, plain, "Ablage", suite.root());
    ASSERT_EQ(mainFrame->calls, QStringList{QStringLiteral("124 %1 Ablage %2").arg(plain, suite.root())});
    QStringList offered;
    for (const OpenAsTemplate& t : mainFrame->offered)
        offered.append(QStringLiteral("%1 %2 %3").arg(t.sectionType).arg(t.text).arg(t.projectPage));
    // the FEM section is not part of this build: not offered
    EXPECT_EQ(offered, (QStringList{"32768 QvProj 1", "0  0", "32 Документы 0", "1 Проект ВЕЛТРА 0"}));
    ASSERT_NE(opened, nullptr);
    const auto* doc = qobject_cast<CProjDoc*>(opened);
    EXPECT_EQ(doc->GetSectionType(), 32);
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(OpenAsRoad, ACancelledDialogOpensNothing)
{
    mainFrame->answer = -1;
    EXPECT_EQ(app.OpenProjectSection(QvTypeFolder, plain, "Ablage", suite.root()), nullptr);
    EXPECT_EQ(mainFrame->calls.size(), 1);
    EXPECT_TRUE(host.frames.empty());
}

TEST_F(OpenAsRoad, TheBrowsersConvertButtonLeadsToTheConvertDialog)
{
    mainFrame->browsed = {int(QvTypeFolder), plain, "Ablage", suite.root()};
    app.OnFileOpen();
    EXPECT_EQ(mainFrame->calls, QStringList{QStringLiteral("127 %1 Ablage %2").arg(plain, suite.root())});
    EXPECT_TRUE(host.frames.empty());
}

} // namespace
