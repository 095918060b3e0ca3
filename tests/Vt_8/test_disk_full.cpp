// A full disk while settings are saved and positions are copied into a calculation section: the
// failure is reported and nothing that was there before changes, on the source side or the target's.
#include "Vt_8/Vt8prjdc.h"
#include "platform/MessageService.h"
#include "sections/Placer.h"
#include "suite/positions/Calculation.h"
#include "suite/settings/IniFile.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/SmallFileSystem.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QMap>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// Every file of a folder tree with its bytes.
Snapshot snapshot(const QString& folder)
{
    Snapshot files;
    const QDir root(folder);
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString relative = pending.takeFirst();
        const QDir dir(root.filePath(relative));
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString name = relative.isEmpty() ? entry.fileName() : relative + '/' + entry.fileName();
            if (entry.fileName().startsWith(".filler")) continue;
            if (entry.fileName() == ".#open") continue;   // the marks of the open windows, no data
            if (entry.isDir())
                pending.append(name);
            else
                files.insert(name, testsupport::readAll(entry.filePath()));
        }
    }
    return files;
}

// What the transfer engine does with each position of a copy once the overwrite question was
// answered "yes"; the names of those copied.
QStringList transfer(CVT8ProjDoc& source, CVT8ProjDoc& target)
{
    QStringList copied;
    CPlacer placer(nullptr);
    for (CProjPos* p = source.m_pFirstPos; p; p = p->m_pNext)
        if (placer.TransferPos(&source, &target, p)) copied.append(p->m_szName);
    return copied;
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        suite::setSuiteRootOverride(suite.root());
        messages = &platform::installScriptedMessages();
    }
    void TearDown() override
    {
        suite::setSuiteRootOverride(QString());
    }

    testsupport::SmallFileSystem disk{512};
    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(DiskFull, SavingSettingsFailsAndKeepsTheOldFile)
{
    const QString settings = disk.path() + "/dossier.ini";
    const QByteArray old = "; Einstellungen\r\n[Fenster]\r\nLage=1,2,3,4\r\n[Pfade]\r\nHilfe=/alt\r\n";
    ASSERT_TRUE(testsupport::writeAll(settings, old));
    QString value;
    ASSERT_EQ(ini_read_string(settings, "Pfade", "Hilfe", value), 0);   // cached now

    // No page left, and one page left for a value longer than that.
    for (int freePages : {0, 1}) {
        SCOPED_TRACE(freePages);
        disk.fill(freePages);
        EXPECT_NE(ini_write_string(settings, "Pfade", "Hilfe", QString(6000, 'n')), 0);
        EXPECT_NE(ini_write_long(settings, "Neu", QString(5000, 'k'), 7), 0);
        if (freePages == 0) {
            EXPECT_NE(ini_delete_section(settings, "Fenster"), 0) << "a shorter file needs room too";
        }
        EXPECT_EQ(testsupport::readAll(settings), old);
        EXPECT_EQ(ini_read_string(settings, "Pfade", "Hilfe", value), 0);
        EXPECT_EQ(value, "/alt");
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter("dossier").size(), 1)
            << "no temporary file is left";
        disk.drain();
    }
    EXPECT_EQ(ini_write_string(settings, "Pfade", "Hilfe", "/neu"), 0);
    EXPECT_EQ(ini_read_string(settings, "Pfade", "Hilfe", value), 0);
    EXPECT_EQ(value, "/neu");
}

TEST_F(DiskFull, CopyingPositionsIntoAFullSectionReportsEachAndChangesNothing)
{
    suite.addGroup("Bau");
    suite.addProject("Bau", "Quelle", QvTypeCalc);
    QString error;
    ASSERT_TRUE(suite::createGroup(disk.path() + "/Voll", "Voll", QString(), error)) << error.toStdString();
    suite.addProject("Voll", "Ziel", QvTypeCalc);
    const QString from = suite::calculationSectionFolder("Bau", "Quelle");
    const QString to = suite::calculationSectionFolder("Voll", "Ziel");
    ASSERT_TRUE(to.startsWith(disk.path()));
    // Main files under a page, companions of two pages each: a copy can run out of space after
    // its main file, after its companions, or only when the list is rewritten.
    auto add = [](const QString& group, const QString& project, const QString& name, const QString& title) {
        QString file;
        ASSERT_EQ(suite::createPosition(group, project, name, title, "VT", 0, &file), AtlsrvDone);
        const QString folder = suite::calculationSectionFolder(group, project);
        for (int index : {0, 1}) {
            QString companion;
            abenv_GetVEBFileName(file, index, companion);
            ASSERT_TRUE(testsupport::writeAll(folder + '/' + companion, QByteArray(6000, char('0' + index))));
        }
    };
    add("Bau", "Quelle", "P1", "neu");
    add("Bau", "Quelle", "P2", "zwei");
    add("Voll", "Ziel", "P1", "alt");
    const Snapshot source = snapshot(from);
    const Snapshot target = snapshot(disk.path());

    // Up to five pages: room for some files of a copy, never for all of them and the list.
    for (int freePages = 0; freePages <= 5; ++freePages) {
        SCOPED_TRACE(freePages);
        messages->shown.clear();
        disk.fill(freePages);
        CVT8ProjDoc sourceDoc, targetDoc;
        ASSERT_TRUE(sourceDoc.OnOpenDocument(from, "Quelle", "Bau"));
        ASSERT_TRUE(targetDoc.OnOpenDocument(to, "Ziel", "Voll"));
        const QStringList copied = transfer(sourceDoc, targetDoc);
        EXPECT_TRUE(copied.isEmpty()) << copied.join(' ').toStdString();
        EXPECT_EQ(messages->shownIds(), (QList<int>{13, 13}));
        EXPECT_EQ(snapshot(from), source);
        EXPECT_EQ(snapshot(disk.path()), target);
        QStringList names;
        for (CProjPos* p = targetDoc.m_pFirstPos; p; p = p->m_pNext) names.append(p->m_szName);
        EXPECT_EQ(names, QStringList{"P1"});
        disk.drain();
    }

    // With room again the same copy goes through.
    messages->shown.clear();
    CVT8ProjDoc sourceDoc, targetDoc;
    ASSERT_TRUE(sourceDoc.OnOpenDocument(from, "Quelle", "Bau"));
    ASSERT_TRUE(targetDoc.OnOpenDocument(to, "Ziel", "Voll"));
    EXPECT_EQ(transfer(sourceDoc, targetDoc), (QStringList{"P1", "P2"}));
    EXPECT_TRUE(messages->shownIds().isEmpty());
    AtlsrvPosInfo info;
    info.name = "P1";
    ASSERT_TRUE(atlsrv_GetPosInfo("Voll", "Ziel", info));
    EXPECT_EQ(info.title, "neu");
}

} // namespace
