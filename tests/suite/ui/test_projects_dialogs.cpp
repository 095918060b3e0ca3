// The suite's project and group dialogs, driven as a user would: fields filled, OK pressed, the
// questions answered by script.
#include "platform/MessageService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/ui/ProjectDialogs.h"
#include "support/SuiteFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>

using testsupport::SuiteFixture;

namespace {

// Runs step on the next modal dialog once it is shown.
void onModal(std::function<void(QDialog*)> step)
{
    // The timer fires only when an event loop runs, which is the dialog's own loop while the
    // tested call blocks. onModal() therefore has to come before that call. The step is copied
    // into the lambda, as it outlives this function.
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // No modal dialog is up yet, so the step is queued again for a later turn of the event
        // loop.
        if (!dialog) {
            onModal(step);
            return;
        }
        // The step must end with accept() or reject() taking effect, otherwise the call that
        // opened the dialog does not return.
        step(dialog);
    });
}

// Finds a widget by type and object name, so renaming a widget in the dialogs breaks these tests.
// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
template <typename T> T* child(QDialog* d, const char* name)
{
    T* w = d->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void setText(QDialog* d, const char* name, const QString& text) { child<QLineEdit>(d, name)->setText(text); }

// Each test gets its own suite and a fresh scripted presenter, which answers message boxes without
// a window. Only real dialogs need onModal().
class Dialogs : public ::testing::Test {
protected:
    SuiteFixture suite;
    platform::ScriptedMessages* messages = &platform::installScriptedMessages();
    void TearDown() override { platform::setMessagePresenter(nullptr); }
};

} // namespace

TEST_F(Dialogs, CreateProjectWithAllItsInformation)
{
    suite.addGroup("G");
    suite.addProject("G", "Taken");
    // These variables work in both directions: they carry the proposal into the dialog and come
    // back with what the user settled on.
    QString group = "G", project = "Taken";
    quint32 type = QvTypeWord;
    onModal([&](QDialog* d) {
        EXPECT_TRUE(child<QCheckBox>(d, "section32")->isChecked());   // the asked-for section is offered
        EXPECT_EQ(child<QLineEdit>(d, "name")->text(), "Taken-2");    // a free name beside the proposal
        setText(d, "name", "Taken");
        // The refusal leaves the dialog open and shows one message, which is counted after the
        // call; the same dialog is then filled in properly.
        d->accept();                                                  // a name that is taken: refused
        EXPECT_TRUE(d->isVisible());
        setText(d, "name", "Новый");
        setText(d, "title", "Мост");
        setText(d, "code1", "МС-1");
        setText(d, "author", "Петрова");
        child<QCheckBox>(d, "section1024")->setChecked(true);
        // The number in a box's name is the bit of its section. With 32 offered and 1024 and 2
        // ticked, the stored mask must hold those three and no longer the current calculation
        // format.
        child<QCheckBox>(d, "section2")->setChecked(true);   // replaces the current calculation format
        child<QPlainTextEdit>(d, "Bauherr")->setPlainText("Город\nОтдел строительства\n");
        d->accept();
    });
    ASSERT_TRUE(qvproj_ProjErzeugen(nullptr, group, project, type, "Проект"));
    EXPECT_EQ(messages->shown.size(), 1);   // why the first OK was refused
    EXPECT_EQ(project, "Новый");
    // The type still names the section that was asked for, although the project now has more of
    // them.
    EXPECT_EQ(type, quint32(QvTypeWord));
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "Новый", record));
    EXPECT_EQ(record.title, "Мост");
    EXPECT_EQ(record.author, "Петрова");
    // No date was entered above, so it was filled in without the user.
    EXPECT_FALSE(record.date.isEmpty());
    EXPECT_EQ(record.sectionMask & (QvTypeCalc | QvTypeCalcOld | QvTypeWord | QvTypeSektora),
              quint32(QvTypeCalcOld | QvTypeWord | QvTypeSektora));
    QStringList lines;
    // Up to five lines are asked for and two come back: the line break at the end of the text does
    // not count as an empty third line.
    ASSERT_TRUE(qvproj_GetInfStrings("G", "Новый", "Bauherr", 5, lines));
    EXPECT_EQ(lines, (QStringList{"Город", "Отдел строительства"}));

    // cancelled: nothing made
    project = "Other";
    onModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(qvproj_ProjErzeugen(nullptr, group, project, type));
    EXPECT_FALSE(qvproj_ExistProject("G", "Other", 0));
}

// The project starts with the calculation section alone. Ticking section4 must add its bit and
// keep the old one, while the new title replaces the stored one.
TEST_F(Dialogs, ChangeInformationAndAddASection)
{
    suite.addGroup("G");
    suite.addProject("G", "P", QvTypeCalc, "Старое");
    QString group = "G", project = "P";
    quint32 type = QvTypeProject;
    onModal([&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "title")->text(), "Старое");
        EXPECT_FALSE(child<QCheckBox>(d, "section1")->isEnabled());   // a section is not removed here
        setText(d, "title", "Новое");
        child<QCheckBox>(d, "section4")->setChecked(true);
        d->accept();
    });
    ASSERT_TRUE(qvproj_ProjAendern(nullptr, group, project, type));
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "P", record));
    EXPECT_EQ(record.title, "Новое");
    EXPECT_EQ(record.sectionMask, quint32(QvTypeCalc | QvTypeFem));
}

// Three deletions of one project: refused, limited to a section, then complete. The middle one
// must leave the calculation section, so that the last still has something to delete.
TEST_F(Dialogs, DeleteAsksFirst)
{
    suite.addGroup("G");
    const QString folder = suite.addProject("G", "P", QvTypeCalc | QvTypeWord);
    QString group = "G", project = "P";
    quint32 type = QvTypeProject;

    // No step is queued for a dialog here: for the whole project only the scripted question is
    // expected.
    messages->answer(platform::IdNo);
    EXPECT_FALSE(qvproj_ProjLoeschen(nullptr, group, project, type));
    EXPECT_TRUE(qvproj_IsProject(folder));

    // from a section window: only that section
    type = QvTypeWord;
    // Both the answer and the dialog step have to be ready before the call, since it returns only
    // when both are dealt with.
    messages->answer(platform::IdYes);
    onModal([](QDialog* d) {
        child<QRadioButton>(d, "section")->setChecked(true);
        d->accept();
    });
    ASSERT_TRUE(qvproj_ProjLoeschen(nullptr, group, project, type));
    EXPECT_EQ(type, quint32(QvTypeWord));
    EXPECT_FALSE(qvproj_ExistProject("G", "P", QvTypeWord));
    EXPECT_TRUE(qvproj_ExistProject("G", "P", QvTypeCalc));

    type = QvTypeProject;
    messages->answer(platform::IdYes);
    ASSERT_TRUE(qvproj_ProjLoeschen(nullptr, group, project, type));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Group and project name the source on the way in and the copy on the way out. The source must
// still exist afterwards.
TEST_F(Dialogs, CopyToAnotherGroup)
{
    suite.addGroup("A");
    suite.addGroup("B");
    suite.addProject("A", "P", QvTypeCalc, "Титул");
    QString group = "A", project = "P";
    onModal([&](QDialog* d) {
        // Typed as text instead of picked by index, which works only while the combo box is
        // editable.
        child<QComboBox>(d, "group")->setEditText("B");
        setText(d, "name", "P-копия");
        d->accept();
    });
    ASSERT_TRUE(qvproj_ProjCopy(nullptr, group, project));
    EXPECT_EQ(group, "B");
    EXPECT_EQ(project, "P-копия");
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("B", "P-копия", record));
    EXPECT_EQ(record.title, "Титул");
    EXPECT_TRUE(qvproj_ExistProject("A", "P", 0));
}

TEST_F(Dialogs, CreateAndRemoveAGroup)
{
    // A second group in the list, so the preselection checked below cannot be right merely because
    // there is one entry.
    suite.addGroup("Old");
    QString name;
    const QString folder = suite.path("new/place");
    onModal([&](QDialog* d) {
        setText(d, "name", "Новая");
        setText(d, "folder", folder);
        setText(d, "note", "заметка");
        d->accept();
    });
    ASSERT_TRUE(qvproj_GroupCreate(nullptr, name));
    EXPECT_EQ(name, "Новая");
    QString found;
    ASSERT_TRUE(qvproj_GetGroupName(folder, found));
    EXPECT_EQ(found, "Новая");

    // Differs from the stored name only in case; the dialog is still expected to preselect
    // "Новая".
    name = "новая";
    messages->answer(platform::IdYes);
    onModal([](QDialog* d) {
        EXPECT_EQ(child<QListWidget>(d, "groups")->currentItem()->text(), "Новая");
        d->accept();
    });
    ASSERT_TRUE(qvproj_GroupDelete(nullptr, name));
    // The folder no longer leads to a group name, yet its files are untouched: deleting a group
    // only takes it off the list.
    EXPECT_FALSE(qvproj_GetGroupName(folder, found));
    EXPECT_TRUE(QFileInfo(folder + "/qvgruppe.ini").isFile());   // the folder stays
}
