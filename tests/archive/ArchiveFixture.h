/*
 * Builds a small suite home before each test and works out which files a restore must yield. SetUp
 * goes from the group to the project, its section folders, the positions and then the loose files,
 * because each step writes into what the one before it made; the paths stay in members for the
 * tests. For the expected result, freshTree returns the files of a newly made project by relative
 * path and overlay lays the packed files over them. Scripted messages take the place of dialogs
 * until TearDown.
 */
#pragma once
// A suite home with one group and a project "BRIDGE" whose project folder, calculation section
// (three positions with companions) and FEM section hold files; the trees that a restore must give.
#include "archive/ProjectArchive.h"
#include "platform/MessageService.h"
#include "suite/positions/Calculation.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "support/CabinetSupport.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace archivetest {

using testsupport::readAll;
using testsupport::treeOf;
using testsupport::writeAll;

inline const QString kGroup = QStringLiteral("Мосты");

// GoogleTest makes a new object for each test, so files changed by one test are not seen by the
// next.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        groupFolder = fx.addGroup(kGroup);
        project = fx.addProject(kGroup, "BRIDGE", QvTypeCalc | QvTypeFem);
        calc = dir("BRIDGE", QvTypeCalc);
        fem = dir("BRIDGE", QvTypeFem);
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body.
        for (const char* name : {"P1", "P2", "P3"}) {
            QString file;
            ASSERT_EQ(suite::createPosition(kGroup, "BRIDGE", name, QStringLiteral("Träger %1").arg(name), "VT", 0, &file),
                      AtlsrvDone);
            positionFile[name] = file;
            QString companion;
            ASSERT_TRUE(abenv_GetVEBFileName(file, 0, companion));
            // P3 gets no companion file although the name is worked out for it, so selections can
            // cover both cases: P1 and P3 together are three files, not four.
            if (QByteArray(name) != "P3") {
                ASSERT_TRUE(writeAll(calc + '/' + companion, "companion of " + QByteArray(name)));
            }
        }
        ASSERT_TRUE(writeAll(project + "/Пояснение записка.txt", testsupport::text(20000)));
        // Tests count on these sizes: 150000 and 90000 bytes here and the 6 bytes of "1.35 G"
        // below make 240006 for the section.
        ASSERT_TRUE(writeAll(fem + "/Modell 1.fem", testsupport::noise(150000, 11)));
        ASSERT_TRUE(writeAll(fem + "/Modell 1.res", testsupport::text(90000)));
        ASSERT_TRUE(writeAll(fem + "/Lastfälle/LF 1.txt", "1.35 G"));
        platform::installScriptedMessages();
    }
    // The presenter is set outside the fixture object and would otherwise stay in place after the
    // test.
    void TearDown() override { platform::setMessagePresenter(nullptr); }

    QString dir(const QString& name, quint32 type) const
    {
        QString folder;
        qvproj_GetProjectDir(kGroup, name, type, folder);
        return folder;
    }
    QString path(const QString& relative) const { return fx.path(relative); }
    platform::ScriptedMessages& messages() { return platform::installScriptedMessages(); }
    // The files of a project or section made anew with the standard sections, without a position list.
    QMap<QString, QByteArray> freshTree(quint32 type)
    {
        QvProjectRecord record;
        record.name = "FRESH";
        record.sectionMask = archive::RestoreSectionMask;
        QString error;
        // A group of its own keeps the reference project out of the tree under test.
        const QString reference = fx.addGroup("reference", QString(), false, "reference");
        EXPECT_TRUE(qvproj_CreateProject(reference, record, error)) << error.toStdString();
        QString folder;
        qvproj_GetProjectDir(reference, "FRESH", type, folder);
        QMap<QString, QByteArray> tree = treeOf(folder);
        QvSectionType info;
        qvproj_BGInfoByType(QvTypeCalc, info);
        // Keys are relative to the folder that was read, so the list is under the calculation
        // subfolder for a whole project and at the top for the section itself.
        tree.remove(type == QvTypeProject ? info.subFolder + "/projekt.ini" : QString("projekt.ini"));
        // The project name is the same at each call, so the folder must go before the next call
        // can create it again.
        QDir(reference).removeRecursively();
        return tree;
    }
    // The base is a copy and the caller's map stays as it was. Files of the top win: {a:1, b:2}
    // under {b:3, c:4} gives {a:1, b:3, c:4}.
    static QMap<QString, QByteArray> overlay(QMap<QString, QByteArray> base, const QMap<QString, QByteArray>& top)
    {
        for (auto it = top.begin(); it != top.end(); ++it) base.insert(it.key(), it.value());
        return base;
    }

    testsupport::SuiteFixture fx;
    QString groupFolder;
    QString project;
    QString calc;
    QString fem;
    QMap<QString, QString> positionFile;
};

} // namespace archivetest
