#pragma once
// A suite home in a temporary folder with groups, projects and section folders, for the tree
// and browser tests.
#include "PBrowser/ProjectTree.h"
#include "support/TestSupport.h"
#include "platform/MessageService.h"
#include "suite/Diagnostics.h"
#include "suite/ProjectServices.h"
#include "suite/SuiteHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const BrowseSelection& s, std::ostream* os)
{
    *os << "{0x" << std::hex << s.type << std::dec << ", " << s.folder.toStdString() << ", "
        << s.project.toStdString() << ", " << s.group.toStdString() << "}";
}

class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        root = m_tmp.path();
        suite::setSuiteRootOverride(root + "/suite");
        ASSERT_TRUE(testsupport::writeAll(root + "/suite/qv.ini", "[Gruppen]\n"));
        messages = &platform::installScriptedMessages();
        suite::diagnostics::setEchoToStderr(false);
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override
    {
        platform::setMessagePresenter(nullptr);
        suite::setSuiteRootOverride(QString());
    }

    // A folder with a group file; registered in qv.ini when asked.
    QString makeGroup(const QString& relFolder, const QString& name, const QString& note, bool registered)
    {
        const QString folder = root + '/' + relFolder;
        EXPECT_TRUE(testsupport::writeAll(folder + "/qvgruppe.ini",
                                          ("[GruppeInfo]\nName=" + name + "\nInfo=" + note + "\n").toUtf8()));
        if (registered) {
            QString got, error;
            EXPECT_TRUE(suite::registerGroupFolder(folder, got, error)) << error.toStdString();
        }
        return folder;
    }
    QString makeProject(const QString& groupFolder, const QString& name, quint32 mask, const QString& title = {})
    {
        QDir().mkpath(groupFolder);
        suite::ProjectInfo info;
        info.record.name = name;
        info.record.title = title;
        info.record.sectionMask = mask;
        QString error;
        EXPECT_TRUE(suite::createProject(groupFolder, info, error)) << error.toStdString();
        return groupFolder + '/' + name;
    }
    void touch(const QString& path) { EXPECT_TRUE(testsupport::writeAll(path, "")); }
    void mkdir(const QString& path) { EXPECT_TRUE(QDir().mkpath(path)); }

    static int rowByPath(const ProjectTree& tree, const QString& path)
    {
        for (int r = 0; r < tree.rowCount(); ++r)
            if (tree.item(r)->m_szPath == path) return r;
        return -1;
    }
    static int rowByName(const ProjectTree& tree, const QString& name)
    {
        for (int r = 0; r < tree.rowCount(); ++r)
            if (tree.item(r)->m_szName == name) return r;
        return -1;
    }
    bool diagnosed(const QString& text) const
    {
        for (const DiagnosticRecord& d : suite::diagnostics::recorded())
            if (d.text == text) return true;
        return false;
    }

    QString root;
    platform::ScriptedMessages* messages = nullptr;

private:
    QTemporaryDir m_tmp;
};
