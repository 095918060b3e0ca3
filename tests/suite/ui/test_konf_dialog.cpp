// The configuration dialog window: why it opened, and OK that stays open on a bad folder.
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/SuiteHome.h"
#include "suite/ui/KonfDialog.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>

TEST(KonfDialogWindow, ShowsTheReasonAndStoresOnlyValidFolders)
{
    ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
    suite::ui::KonfDialog dialog(3);
    const QLabel* reason = dialog.findChild<QLabel*>("reason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QString::fromUtf8("Файл dossier.ini не найден."));
    EXPECT_EQ(dialog.rootEdit()->text(), suite::suiteRoot());
    EXPECT_EQ(suite::ui::KonfDialog(0).findChild<QLabel*>("reason"), nullptr);

    dialog.show();
    dialog.rootEdit()->setText("/no/such/folder");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.findChild<QLabel*>("error")->text().isEmpty());

    dialog.rootEdit()->setText(suite::suiteRoot());
    dialog.helpEdit()->setText("/srv/help");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QString profile, help;
    ASSERT_EQ(qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", profile), 0);
    ini_read_string(profile, "Pfade", "Hilfe", help);
    EXPECT_EQ(help, "/srv/help");
}
