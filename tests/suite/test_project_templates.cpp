// Template projects: which projects are templates, and a new project made from one.
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using testsupport::SuiteFixture;

namespace {
// Checks which projects count as templates, how a "group/project" name is resolved to one, and
// what a project made from a template contains. SuiteFixture builds the groups and projects, the
// suite functions act on them, and the tests read the results back from lists, records and files.
// A project in an ordinary group has to be marked before it can be found, and the ProjectTemplate
// filled by the search is what the creating call takes as its source. Lists are reduced to short
// names first, so that both content and order can be compared.
QStringList names(const QList<suite::ProjectTemplate>& templates)
{
    QStringList out;
    for (const auto& t : templates) out.append(QFileInfo(t.group).fileName() + "/" + t.project);
    return out;
}
} // namespace

TEST(ProjectTemplates, MarkedProjectsAndTheTemplatesFolderAreTemplates)
{
    SuiteFixture suite;
    suite.addGroup("Office");
    const QString standard = suite.addProject("Office", "Standard", QvTypeCalc, "Типовой");
    suite.addProject("Office", "Ordinary");
    QString error;
    ASSERT_TRUE(suite::setTemplateMark(standard, true, error)) << error.toStdString();
    QDir().mkpath(suite::templatesFolder());
    // Never marked: lying in the templates folder is enough to make Bridge a template, and it is
    // listed ahead of the marked project.
    suite.addProject(suite::templatesFolder(), "Bridge", QvTypeCalc | QvTypeFem, "Мост");

    EXPECT_EQ(names(suite::listProjectTemplates()), (QStringList{"Vorlagen/Bridge", "Office/Standard"}));
    EXPECT_TRUE(suite::isTemplateProject(standard));
    EXPECT_FALSE(suite::isTemplateProject(suite.path("Office/Ordinary")));

    suite::ProjectTemplate found;
    EXPECT_TRUE(suite::findProjectTemplate("Office/Standard", found, error)) << error.toStdString();
    EXPECT_EQ(found.folder, standard);
    EXPECT_TRUE(suite::findProjectTemplate("Vorlagen/Bridge", found, error)) << error.toStdString();
    EXPECT_EQ(found.title, "Мост");
    // Covers an unmarked project, a missing project or group, a name without a slash, an empty
    // half on either side, and "..", which must not be resolved to a parent folder.
    for (const char* wrong : {"Office/Ordinary", "Office/Missing", "Nowhere/Standard", "Standard", "Office/", "/x",
                              "Office/.."}) {
        // Without this, the text from the row before would satisfy the check that each refusal
        // gives a reason.
        error.clear();
        EXPECT_FALSE(suite::findProjectTemplate(wrong, found, error)) << wrong;
        EXPECT_FALSE(error.isEmpty()) << wrong;
    }

    ASSERT_TRUE(suite::setTemplateMark(standard, false, error));
    EXPECT_EQ(names(suite::listProjectTemplates()), (QStringList{"Vorlagen/Bridge"}));
}

TEST(ProjectTemplates, ANewProjectIsACopyWithItsOwnInformation)
{
    SuiteFixture suite;
    suite.addGroup("Office");
    suite.addGroup("Work");
    suite::ProjectInfo model;
    model.record = {"Standard", "Типовой проект", "T-1", "T-2", "Бюро", "01.01.2024", QvTypeCalc | QvTypeWord};
    model.blocks = {{"Нормы: СП 20.13330"}, {"Архитектор: "}, {}};
    model.footer = "Бюро · типовой";
    const QString standard = suite.addProject("Office", model);
    QString error;
    ASSERT_TRUE(suite::setTemplateMark(standard, true, error));
    suite.writeFile("Office/Standard/Dokumente/Записка.txt", "текст");
    suite.writeFile("Office/Standard/Statik/projekt.ini", "[Projekt]\nFormat=1\nAnzahl=0\n[Positionen]\n");
    // The target is relative to the link's own folder, so a link copied unchanged points into the
    // new project; one rewritten to a full path could still lead back to the template.
    ASSERT_EQ(::symlink("Dokumente/Записка.txt", QFile::encodeName(standard + "/link").constData()), 0);

    suite::ProjectTemplate from;
    ASSERT_TRUE(suite::findProjectTemplate("Office/Standard", from, error)) << error.toStdString();
    suite::ProjectInfo info;
    info.record = {"New", "Новый мост", "N-1", "", "Иванов", "02.02.2025", QvTypeFem};
    info.blocks = model.blocks;
    ASSERT_TRUE(suite::createProjectFromTemplate("Work", info, from, error)) << error.toStdString();

    const QString made = suite.path("Work/New");
    EXPECT_EQ(testsupport::readAll(made + "/Dokumente/Записка.txt"), "текст");
    EXPECT_EQ(QFileInfo(made + "/link").symLinkTarget(), made + "/Dokumente/Записка.txt");   // a link as it was
    EXPECT_TRUE(QFileInfo(made + "/FEM").isDir());   // a section the template lacks is added
    // The mark must not travel with the copy, or every project made from a template would itself
    // be offered as one.
    EXPECT_FALSE(suite::isTemplateProject(made));
    suite::ProjectInfo read;
    ASSERT_TRUE(suite::readProjectInfo("Work", "New", read));
    EXPECT_EQ(read.record.title, "Новый мост");
    EXPECT_EQ(read.record.code1, "N-1");
    EXPECT_EQ(read.record.author, "Иванов");
    // The sections are joined: Calc and Word come from the template, Fem from the request,
    // although info names only Fem.
    EXPECT_EQ(read.record.sectionMask, quint32(QvTypeCalc | QvTypeWord | QvTypeFem));
    EXPECT_EQ(read.blocks.value(0), QStringList{"Нормы: СП 20.13330"});
    EXPECT_TRUE(suite::isTemplateProject(standard));   // the template itself is untouched

    // an existing project is never replaced, a bad name or field is refused: nothing appears
    const QByteArray before = testsupport::readAll(made + "/qv_proj.ini");
    info.record.title = "другое";
    // The name is still "New", so the call meets the project made above; comparing the bytes of
    // qv_proj.ini shows that the changed title was not written.
    EXPECT_FALSE(suite::createProjectFromTemplate("Work", info, from, error));
    EXPECT_EQ(testsupport::readAll(made + "/qv_proj.ini"), before);
    info.record.name = "Bad/Name";
    EXPECT_FALSE(suite::createProjectFromTemplate("Work", info, from, error));
    // Back to a valid, unused name, so the title of 300 characters is the only ground left for
    // refusal.
    info.record.name = "Long";
    info.record.title = QString(300, 'x');
    EXPECT_FALSE(suite::createProjectFromTemplate("Work", info, from, error));
    EXPECT_FALSE(QFileInfo::exists(suite.path("Work/Long")));
    // no private work folder is left behind
    EXPECT_EQ(QDir(suite.path("Work")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"New", "qvgruppe.ini"}));
}
