// The main window: its background option and the place it stores.
#include "app/Dossier.h"
#include "app/ui/Mainfrm.h"
#include "suite/DefaultSuiteHome.h"
#include "suite/IniFile.h"
#include "suite/SuiteHome.h"

#include <gtest/gtest.h>
#include <QMdiArea>
#include <QTest>

namespace {
struct MainFrameTest : ::testing::Test {
    CDossierApp app;
    CMainFrame* frame = nullptr;
    QString profile;

    void SetUp() override
    {
        ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
        app.LocateProfile(false);
        profile = app.profilePath();
        ini_delete_entry(profile, "Optionen", "BMP");
        app.setFrameFactory([this](CDossierApp& owner) {
            auto made = std::make_unique<CMainFrame>(owner);
            frame = made.get();
            return made;
        });
        ASSERT_TRUE(app.CreateMainFrame());
    }
};
} // namespace

TEST_F(MainFrameTest, BackgroundOptionDefaultsOnAtCreationAndOffOnAConfigurationChange)
{
    EXPECT_NE(frame->mdiArea(), nullptr);
    EXPECT_TRUE(frame->showsBackgroundPicture());
    app.OnConfigChange(202);
    EXPECT_FALSE(frame->showsBackgroundPicture());
    ini_write_long(profile, "Optionen", "BMP", 1);
    app.OnConfigChange(101);
    EXPECT_TRUE(frame->showsBackgroundPicture());
    ini_write_long(profile, "Optionen", "BMP", 0);
    app.OnConfigChange(203);   // help folder only
    EXPECT_TRUE(frame->showsBackgroundPicture());
}

TEST_F(MainFrameTest, StoresItsNormalPlaceAlsoWhenMaximised)
{
    frame->setNormalRect({40, 30, 540, 430});
    frame->showWindow(app::ShowMaximized);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->close();
    QList<long> numbers;
    long state = 0;
    ASSERT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", numbers), 0);
    ASSERT_EQ(ini_read_long(profile, "Fenster", "FensterState", state), 0);
    EXPECT_EQ(numbers, (QList<long>{40, 540, 430, 30}));
    EXPECT_EQ(state, 3);
}
