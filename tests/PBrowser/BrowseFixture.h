/*
 * A test derived from the fixture gets a temporary suite home and builds groups and projects in
 * it, then looks up rows in a tree built over those folders. SetUp creates the home first, because
 * the folder helpers forward to it, so a derived SetUp has to call this one before making any
 * group. Messages and diagnostics go to process-wide recorders, which are set up again for each
 * test.
 */
#pragma once
// The suite home of the tree and browser tests, with scripted message answers and helpers to
// find rows.
#include "PBrowser/ProjectTree.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"
#include "platform/MessageService.h"
#include "base/Diagnostics.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The type is printed in hex because it is a set of flag bits, and the stream is put back to
// decimal afterwards.
inline void PrintTo(const BrowseSelection& s, std::ostream* os)
{
    *os << "{0x" << std::hex << s.type << std::dec << ", " << s.folder.toStdString() << ", "
        << s.project.toStdString() << ", " << s.group.toStdString() << "}";
}

class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::SuiteFixture>();
        root = m_home->root();
        messages = &platform::installScriptedMessages();
        suite::diagnostics::setEchoToStderr(false);
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override
    {
        // The scripted presenter is detached before the home is deleted.
        platform::setMessagePresenter(nullptr);
        m_home.reset();
    }

    // A folder root/<relFolder> with a group file; registered in qv.ini when asked.
    QString makeGroup(const QString& relFolder, const QString& name, const QString& note, bool registered)
    {
        return m_home->addGroup(name, note, registered, relFolder);
    }
    QString makeProject(const QString& groupFolder, const QString& name, quint32 mask, const QString& title = {})
    {
        // The folder need not be a group, so it may not exist yet.
        QDir().mkpath(groupFolder);
        return m_home->addProject(groupFolder, name, mask, title);
    }
    void touch(const QString& path) { EXPECT_TRUE(testsupport::writeAll(path, "")); }
    void mkdir(const QString& path) { EXPECT_TRUE(QDir().mkpath(path)); }

    static int rowByPath(const ProjectTree& tree, const QString& path)
    {
        // The first match wins. A registered group below an opened group has two rows with the
        // same path, and the upper one is returned.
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
    std::unique_ptr<testsupport::SuiteFixture> m_home;
};
