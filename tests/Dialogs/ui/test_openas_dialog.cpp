// The open-as and convert dialogs with the test templates: rows and texts in registration order,
// the suggested row, OK and "&Конвертировать" without a selection, the question before
// converting data of another kind, the conversion of an old calculation folder from the dialog,
// and a folder that no template claims reaching the chooser.
#include "Common/Convert.h"
#include "Dialogs/ui/OpenAsDlg.h"
#include "platform/MessageService.h"
#include "sections/SectionFixture.h"
#include "sections/SectionTemplate.h"
#include "support/SuiteFixture.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using fixture::SectionTest;

// Two templates are offered, calculation at index 0 and Word at index 1, so with this list a row
// number is also the template's index.
class OpenAsDialog : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        messages = &platform::installScriptedMessages();
        calc = addTemplate(109, 1);
        word = addTemplate(108, 32);
        templates = {{calc, 1, "Проект ВЕЛТРА", false}, {word, 32, "Документы", false}};
    }
    void TearDown() override
    {
        platform::setMessagePresenter(nullptr);
        SectionTest::TearDown();
    }
    // The file names decide the kind of content, a.doc for Word and x.bin for none that is known,
    // as the same single byte is written into each file.
    QString oldFolder(const QStringList& names)
    {
        const QString folder = makeFolder("alt");
        for (const QString& n : names) {
            QFile f(folder + '/' + n);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        return folder;
    }
    static QStringList rows(const COpenAsDlg& dlg)
    {
        QStringList texts;
        for (int i = 0; i < dlg.list()->count(); ++i) texts.append(dlg.list()->item(i)->text());
        return texts;
    }
    // The id must belong to a push button that this dialog has: control() gives nullptr for an
    // absent one, such as OK in the convert dialog.
    static void click(const COpenAsDlg& dlg, int id) { static_cast<QPushButton*>(dlg.control(id))->click(); }

    platform::ScriptedMessages* messages = nullptr;
    CProjDocTemplate* calc = nullptr;
    CProjDocTemplate* word = nullptr;
    QList<OpenAsTemplate> templates;
};

TEST_F(OpenAsDialog, RowsInRegistrationOrderWithTheSuggestedOneSelected)
{
    COpenAsDlg dlg(oldFolder({"a.doc"}), "Bau", "P", templates, OpenAsConvert);
    EXPECT_EQ(dlg.windowTitle(), "Конвертировать");
    EXPECT_EQ(rows(dlg), (QStringList{"Проект ВЕЛТРА", "Документы"}));
    EXPECT_EQ(dlg.list()->currentRow(), 1);
    EXPECT_EQ(dlg.list()->item(1)->data(Qt::UserRole).toInt(), 1);   // the template
    // The convert dialog has no OK button, so the convert button is the default one.
    EXPECT_EQ(dlg.control(COpenAsDlg::IdOk), nullptr);
    EXPECT_TRUE(static_cast<QPushButton*>(dlg.control(COpenAsDlg::IdConvert))->isDefault());
    EXPECT_NE(dlg.control(COpenAsDlg::IdFolder), nullptr);
    EXPECT_NE(dlg.control(COpenAsDlg::IdHelp), nullptr);
}

TEST_F(OpenAsDialog, NothingSelectedIsSaidAndTheDialogStays)
{
    COpenAsDlg dlg(oldFolder({"x.bin"}), "Bau", "P", templates, OpenAsOpen);
    EXPECT_EQ(dlg.windowTitle(), "Открыть как");
    // isVisible() is checked below, so the dialog must be on screen; show() returns at once, where
    // exec() would wait for input.
    dlg.show();
    ASSERT_TRUE(dlg.list()->selectedItems().isEmpty());
    click(dlg, COpenAsDlg::IdOk);
    click(dlg, COpenAsDlg::IdConvert);
    // One message for each button: x.bin suggests no row, and both buttons insist on a selection.
    EXPECT_EQ(messages->shownIds(), (QList<int>{61239, 61239}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.chosen(), nullptr);

    dlg.list()->setCurrentRow(1);
    click(dlg, COpenAsDlg::IdOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen(), word);
}

TEST_F(OpenAsDialog, ConvertingIntoAnotherKindAsksFirstAndNoKeepsTheDialog)
{
    COpenAsDlg dlg(oldFolder({"a.doc"}), "Bau", "P", templates, OpenAsConvert);
    dlg.show();
    dlg.list()->setCurrentRow(0);
    // Queued before the click, because click() runs the handler and its question before it
    // returns.
    messages->answer(platform::IdNo);
    click(dlg, COpenAsDlg::IdConvert);
    // Row 0 has type 1 and the content type 32. They share no bit, so the question comes and names
    // both the old and the new kind.
    ASSERT_EQ(messages->shownIds(), QList<int>{61240});
    EXPECT_TRUE(messages->shown[0].text.contains("Документы"));
    EXPECT_TRUE(messages->shown[0].text.contains("Проект ВЕЛТРА"));
    EXPECT_TRUE(dlg.isVisible());
}

// The new project comes from a list of names.
class NamedProjects : public convert::CConvertUi {
public:
    int NewProject(QString& group, QString& project, quint32 type, const QString&, const QString&) override
    {
        QvProjectRecord record;
        record.name = "NEU";
        record.sectionMask = type;
        QString error;
        if (!qvproj_CreateProject(group, record, error)) return 0;
        project = record.name;
        return 1;
    }
};

TEST_F(OpenAsDialog, AnOldCalculationFolderConvertsWithoutTheQuestionAndTheDialogEnds)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("Bau");
    const QString old = suite.path("alt7");
    suite.writeFile("alt7/posiverz.qvs", "[Positionen]\n");
    suite.writeFile("alt7/A1.POS", "x");
    NamedProjects ui;
    COpenAsDlg dlg(old, "Bau", "P", templates, OpenAsConvert, nullptr, &ui);
    dlg.show();
    // Type 2 is the old calculation data. It shares no bit with the type 1 of row 0, yet
    // converting it there does not bring up 61240, because this is the old and new form of the
    // same section.
    EXPECT_EQ(dlg.logic().plan().oldType, 2u);
    dlg.list()->setCurrentRow(0);
    messages->answer(platform::IdNo);   // 61241: the positions of 7.x are not kept
    click(dlg, COpenAsDlg::IdConvert);
    EXPECT_EQ(messages->shownIds(), (QList<int>{61241, 56}));
    // The dialog closes even though the conversion ended with 56. The result is Rejected, while
    // Accepted goes with a template chosen through OK.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The project was made before the question about the positions, and answering No does not take
    // it away.
    EXPECT_TRUE(qvproj_ExistProject("Bau", "NEU", QvTypeCalc));
}

TEST_F(OpenAsDialog, OkOnAFemRowBuildsItsInformationFilesFirst)
{
    CProjDocTemplate* fem = addTemplate(4, 4);
    const QList<OpenAsTemplate> withFem{{fem, 4, "FEM Projekt", false}, {calc, 1, "Проект ВЕЛТРА", false}};
    const QString folder = oldFolder({"m.dat"});
    COpenAsDlg dlg(folder, "Bau", "P", withFem, OpenAsOpen);
    dlg.show();
    dlg.list()->setCurrentRow(0);
    // without the FEM library the dialog stays and says why in the log
    convert::setFemDescriptorBuilder({});
    click(dlg, COpenAsDlg::IdOk);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.chosen(), nullptr);

    QStringList built;
    convert::setFemDescriptorBuilder([&](const QString& f, QString&) {
        built.append(f);
        return true;
    });
    click(dlg, COpenAsDlg::IdOk);
    // The lambda refers to the local list built, and this class's TearDown() does not reset the
    // builder, so it is removed here before the checks.
    convert::setFemDescriptorBuilder({});
    // Opening builds the files in the chosen folder itself, whereas a conversion builds them in
    // the new section.
    EXPECT_EQ(built, QStringList{folder});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen(), fem);
}

TEST_F(OpenAsDialog, AFolderOfOneTemplatesKindNeedsNoDialog)
{
    COpenAsDlg dlg(oldFolder({"a.doc"}), "Bau", "P", templates, OpenAsOpen);
    // Exactly one template has the content's type, so DoModal() returns without showing the
    // dialog; a shown one would wait for a click that never comes in this test.
    EXPECT_EQ(dlg.DoModal(), OpenAsOk);
    EXPECT_EQ(dlg.chosen(), word);
    // The project page is not offered as a row, so there is nothing to choose from and DoModal()
    // ends with a failure.
    COpenAsDlg none(oldFolder({"a.doc"}), "Bau", "P", {{nullptr, 0x8000, "QvProj", true}}, OpenAsOpen);
    EXPECT_EQ(none.DoModal(), OpenAsFailed);
}

TEST_F(OpenAsDialog, AFolderNoTemplateClaimsOpensWithTheChosenTemplate)
{
    const QString folder = oldFolder({"x.bin"});
    QStringList asked;
    // The chooser gives its answer through chosen. It receives folder, project and group, the last
    // two in the reverse order of COpenAsDlg's constructor.
    const sections::OpenAsChooser chooser = [&](const QString& f, const QString& p, const QString& g,
                                                CSectionTemplate*& chosen) {
        asked.append(f + '|' + p + '|' + g);
        chosen = word;
        return true;
    };
    std::vector<CSectionTemplate*> list{calc, word};
    // Neither template in the list has the type QvTypeFolder, so the decision goes to the chooser.
    QObject* opened = sections::OpenWithBestTemplate(list, QvTypeFolder, folder, "P", "Bau", mainFrame, chooser);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(asked, QStringList{folder + "|P|Bau"});
    EXPECT_EQ(qobject_cast<CProjDoc*>(opened)->GetSectionType(), 32);
    EXPECT_TRUE(qobject_cast<CProjDoc*>(opened)->GetTitle().contains("открыт как")) << qobject_cast<CProjDoc*>(opened)->GetTitle().toStdString();
    // a cancelled choice opens nothing
    const sections::OpenAsChooser cancel = [](const QString&, const QString&, const QString&,
                                              CSectionTemplate*& chosen) {
        chosen = nullptr;
        return true;
    };
    EXPECT_EQ(sections::OpenWithBestTemplate(list, QvTypeFolder, makeFolder("other"), "P", "Bau", mainFrame, cancel),
              nullptr);
}

} // namespace
