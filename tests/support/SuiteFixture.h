#pragma once
// A suite home in a temporary folder: qv.ini with its program sections, groups, projects and
// sections, made through the project services. The process's suite root points at it while the
// fixture lives; child processes get it with `--home root()` or VIREON_HOME=root().
#include "suite/projects/ProjectServices.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SuiteFixture {
public:
    // withDefaultGroup: keep the default home's registered group ("Проекты" in root()/Projekte).
    explicit SuiteFixture(bool withDefaultGroup = false);
    ~SuiteFixture();
    SuiteFixture(const SuiteFixture&) = delete;
    SuiteFixture& operator=(const SuiteFixture&) = delete;

    QString root() const;
    QString path(const QString& relative) const;   // root() + "/" + relative

    // A group folder root()/<folder> (default: the name) with its group file; registered unless told.
    QString addGroup(const QString& name, const QString& note = QString(), bool registered = true,
                     const QString& folder = QString());
    // A project with the sections of mask (and title etc. when given); returns its folder.
    QString addProject(const QString& group, const QString& name, quint32 mask = QvTypeCalc,
                       const QString& title = QString());
    QString addProject(const QString& group, const suite::ProjectInfo& info);
    // The folder of a section of a project (made through the services when missing).
    QString addSection(const QString& group, const QString& project, quint32 type);
    // A file below root() (parents made); returns its full path.
    QString writeFile(const QString& relative, const QByteArray& content = QByteArray());

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
