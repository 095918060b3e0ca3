/*
 * Builds a throwaway suite home on disk and fills it through the same project services that the
 * program uses. The constructor makes the home, trims qv.ini if asked and only then points the
 * process-wide root override at it; the destructor clears the override before m_dir removes the
 * folder. The add helpers report a failed service call as a non-fatal expectation and still return
 * a path, so the test runs on after the failure.
 */
#include "support/SuiteFixture.h"

#include "suite/settings/DefaultSuiteHome.h"
#include "base/IniDocument.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

SuiteFixture::SuiteFixture(bool withDefaultGroup)
    : m_dir(QDir::tempPath() + "/dossier-suite-XXXXXX")
{
    QString error;
    const bool made = suite::makeSuiteHome(root(), &error);
    EXPECT_TRUE(made) << error.toStdString();
    // The default group is dropped by removing its registration from qv.ini; its folder is not
    // touched here.
    if (!withDefaultGroup) {
        suite::IniDocument qv;
        qv.load(root() + "/qv.ini");
        qv.removeSection("Gruppen");
        qv.saveCached(root() + "/qv.ini");
    }
    suite::setSuiteRootOverride(root());
}

// Resets the override to nothing instead of to an earlier root, so one fixture at a time should be
// alive.
SuiteFixture::~SuiteFixture() { suite::setSuiteRootOverride(QString()); }

QString SuiteFixture::root() const { return QDir::cleanPath(m_dir.path()); }

QString SuiteFixture::path(const QString& relative) const { return root() + '/' + relative; }

QString SuiteFixture::addGroup(const QString& name, const QString& note, bool registered, const QString& folder)
{
    const QString dir = path(folder.isEmpty() ? name : folder);
    QString error;
    if (registered) {
        EXPECT_TRUE(suite::createGroup(dir, name, note, error)) << error.toStdString();
    } else {
        // An unregistered group is a folder with a handwritten qvgruppe.ini and no createGroup
        // call. An empty note leaves the Info key out altogether.
        QDir().mkpath(dir);
        suite::IniDocument file;
        file.setValue("GruppeInfo", "Name", name);
        if (!note.isEmpty()) file.setValue("GruppeInfo", "Info", note);
        EXPECT_TRUE(file.save(dir + "/qvgruppe.ini"));
    }
    return dir;
}

QString SuiteFixture::addProject(const QString& group, const QString& name, quint32 mask, const QString& title)
{
    suite::ProjectInfo info;
    info.record.name = name;
    info.record.sectionMask = mask;
    info.record.title = title;
    return addProject(group, info);
}

QString SuiteFixture::addProject(const QString& group, const suite::ProjectInfo& info)
{
    QString error;
    EXPECT_TRUE(suite::createProject(group, info, error)) << error.toStdString();
    QString folder;
    qvproj_GetProjectDir(group, info.record.name, QvTypeProject, folder);
    return folder;
}

QString SuiteFixture::addSection(const QString& group, const QString& project, quint32 type)
{
    QString error;
    // A section that the project already has, say from the mask given to addProject, is left as it
    // is.
    if (!qvproj_ExistProject(group, project, type)) {
        EXPECT_TRUE(qvproj_EditProject(group, project, type, 0, error)) << error.toStdString();
    }
    QString folder;
    qvproj_GetProjectDir(group, project, type, folder);
    return folder;
}

QString SuiteFixture::writeFile(const QString& relative, const QByteArray& content)
{
    const QString full = path(relative);
    EXPECT_TRUE(writeAll(full, content)) << full.toStdString();
    return full;
}

} // namespace testsupport
