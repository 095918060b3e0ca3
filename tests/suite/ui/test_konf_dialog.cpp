// The configuration dialog window: why it opened, and OK that stays open on a bad folder.
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/SuiteHome.h"
#include "suite/ui/KonfDialog.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

// Reason 3 gives the dialog a label named "reason", while 0 leaves that label out. One dialog then
// goes through a refused accept() and a good one, so the second half depends on it still being
// open.
TEST(KonfDialogWindow, ShowsTheReasonAndStoresOnlyValidFolders)
{
    ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
    suite::ui::KonfDialog dialog(3);
    const QLabel* reason = dialog.findChild<QLabel*>("reason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QString::fromUtf8("Файл dossier.ini не найден."));
    EXPECT_EQ(dialog.rootEdit()->text(), suite::suiteRoot());
    EXPECT_EQ(suite::ui::KonfDialog(0).findChild<QLabel*>("reason"), nullptr);

    // isVisible() says something about accept() only once the dialog has been shown; without this
    // the final check for a closed window would pass by itself.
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
    // The value is read back through the file lookup and the ini reader, not from the dialog, so
    // it proves that OK wrote it to disk.
    ASSERT_EQ(qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", profile), 0);
    ini_read_string(profile, "Pfade", "Hilfe", help);
    EXPECT_EQ(help, "/srv/help");
}

TEST(KonfDialogWindow, ThePathMappingPageStoresItsRowsOnlyWhenAllAreValid)
{
    ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
    // Stored before the dialog is built, because the table is expected to hold this one row right
    // away.
    ASSERT_TRUE(suite::setPathMappings({{"P:\\Projekte", "/mnt/projekte"}}));
    suite::ui::KonfDialog dialog(0);
    QTableWidget* table = dialog.pathMapTable();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "P:\\Projekte");
    EXPECT_EQ(table->item(0, 1)->text(), "/mnt/projekte");
    dialog.show();
    table->insertRow(1);
    table->setItem(1, 0, new QTableWidgetItem("\\\\server\\daten"));
    table->setItem(1, 1, new QTableWidgetItem("relativ"));   // no absolute folder
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // The message counts rows from 1, so table row 1 is reported as "строка 2".
    EXPECT_TRUE(dialog.findChild<QLabel*>("error")->text().contains("строка 2")) << dialog.findChild<QLabel*>("error")->text().toStdString();
    EXPECT_EQ(suite::pathMappings().size(), 1);   // nothing of it stored
    table->item(1, 1)->setText("/srv/daten");
    // With the old row removed, the store has to replace the whole list: merely adding the new
    // pair would leave P:\Projekte in it.
    table->removeRow(0);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(suite::pathMappings(), (QList<suite::PathMapEntry>{{"\\\\server\\daten", "/srv/daten"}}));
    suite::setPathMappings({});
}
