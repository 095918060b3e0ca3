// Command routing and enabling, and the "Проект" commands of a section document.
#include "SectionFixture.h"

#include "platform/MessageService.h"
#include "sections/CommandRouter.h"
#include "sections/CommandTable.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace fixture;

namespace {

// Stands in for a link of the command route. Each handler writes "name:id" into one log shared by
// reference, so a test can read from a single list which target ran and in what order. The log has
// to outlive the target.
class Target : public CCmdTarget {
public:
    explicit Target(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}
    void handles(int id)
    {
        // The handler keeps the this pointer, so a Target must stay at its address for as long as
        // a route can reach it.
        OnCommand(id, [this](int cmdId) { m_log.append(m_name + ":" + QString::number(cmdId)); });
    }
    // Registers only the enabling half of a command. Nothing is logged here and no command handler
    // is added, so an id given to this method alone can be enabled without being executable.
    void updates(int id, bool enable)
    {
        OnUpdateCommand(id, [enable](CCmdUI& ui) { ui.Enable(enable); });
    }

private:
    QString m_name;
    QStringList& m_log;
};

// Takes exactly one id at the frame-document step, which the router asks before the targets. It
// writes nothing to the log, so "handled" together with an empty log means that this document took
// the command. The default of -1 matches none of the ids tried.
class FrameDoc : public TestDoc {
public:
    int OnFrameCommand(int id) override { return id == takenId ? 1 : 0; }
    int takenId = -1;
};

} // namespace

TEST(CommandRouting, TheFrameDocumentFirstThenViewDocumentFrameApplication)
{
    QStringList log;
    Target view("view", log), document("document", log), frame("frame", log), application("app", log);
    view.handles(1);
    document.handles(1);
    document.handles(2);
    frame.handles(3);
    application.handles(2);
    application.handles(4);
    FrameDoc frameDoc;
    frameDoc.takenId = 4;
    // The null entry in the middle checks that a missing link is stepped over: id 3 is handled by
    // the frame, which comes after it.
    const CCommandRoute route{&frameDoc, {&view, &document, nullptr, &frame, &application}};

    struct Case {
        int id;
        bool handled;
        const char* by;
    };
    // Ids 2 and 4 are the telling ones. Document and application both handle 2, and only
    // "document:2" may appear. The application also handles 4, but the frame document takes it
    // first, so the command counts as handled while the log stays empty. Nobody knows 5, so
    // Execute returns false.
    const Case cases[] = {{1, true, "view:1"}, {2, true, "document:2"}, {3, true, "frame:3"}, {4, true, nullptr},
                          {5, false, nullptr}};
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(CCommandRouter::Execute(route, c.id), c.handled) << c.id;
        // Comparing the whole list, not just its first entry, also proves that no second target
        // ran after the first one took the command.
        EXPECT_EQ(log, c.by ? QStringList{c.by} : QStringList()) << c.id;
    }
}

TEST(CommandRouting, TheFirstUpdateHandlerDecides_WithoutOneAHandlerEnables)
{
    QStringList log;
    Target view("view", log), document("document", log), application("app", log);
    view.updates(1, false);
    document.updates(1, true);
    document.handles(1);
    application.handles(2);
    application.updates(3, true);
    // The frame document may be null here; the router then goes by the targets alone.
    const CCommandRoute route{nullptr, {&view, &document, &application}};
    // The document would enable id 1 and even has a handler for it, so a false result can only
    // come from the view's entry.
    EXPECT_FALSE(CCommandRouter::Update(route, 1).m_bEnabled);   // the view's handler comes first
    EXPECT_TRUE(CCommandRouter::Update(route, 2).m_bEnabled);    // handled, no update handler
    EXPECT_TRUE(CCommandRouter::Update(route, 3).m_bEnabled);
    EXPECT_FALSE(CCommandRouter::Update(route, 4).m_bEnabled);   // nobody handles it
    // Asking for the state must not run a command. The handlers for 1 and 2 would have left a line
    // in the log.
    EXPECT_TRUE(log.isEmpty());

    // A later entry for the same id (a derived class's) takes precedence.
    document.updates(1, false);
    // The view is left out of this route because its own entry for id 1 would decide first and
    // hide which of the document's two entries counts.
    const CCommandRoute docFirst{nullptr, {&document}};
    EXPECT_FALSE(CCommandRouter::Update(docFirst, 1).m_bEnabled);
}

TEST(CommandTable, EveryIdOnceInOrder_MenusAndToolBarNameKnownCommands)
{
    const auto table = commandTable();
    // Strictly less covers both rules at once: an id listed twice fails just as a misplaced one
    // does. Starting at 1 compares neighbours and leaves an empty table without a comparison.
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].id, table[i].id) << table[i].id;
    EXPECT_EQ(commandLabel(cmd::NewProject), QString::fromUtf8("&Создать..."));
    EXPECT_EQ(commandShortcut(cmd::NewProject), "Ctrl+N");
    // Goes through every menu resource used in these tests, with 999 for the fallback menu. Id 0
    // marks separators and submenu titles, which have no command behind them and are skipped.
    for (int resource : {kMainMenuResource, 82, 109, 108, 141, 999})
        for (const CMenuItemDef& item : menuLayout(resource))
            // the places of the recent entries and of the window list
            if (item.id && item.id != cmd::RecentFirst && item.id != cmd::WindowListFirst) {
                EXPECT_NE(findCommand(item.id), nullptr) << item.id;
            }
    // The count takes in entries with id 0 as well, which the loop below passes over, so adding or
    // removing a separator changes it too.
    EXPECT_EQ(toolBarLayout().size(), 16u);
    for (int id : toolBarLayout())
        if (id) {
            EXPECT_NE(findCommand(id), nullptr) << id;
        }
}

namespace {
// A menu layout as the menu bar shows it: one line per entry, indented by its level, with the id
// and the item's text ("\\t" for the tab before the shown key).
QString menuTree(int resourceId)
{
    QStringList lines;
    for (const CMenuItemDef& item : menuLayout(resourceId)) {
        // The entry's own text wins over the command's, which is how one id can read differently
        // from menu to menu, as 32954 does. An entry with neither text nor id is a separator and
        // prints as a bare 0; an id without any text, such as 57616, prints as the number alone.
        QString text = item.text ? QString::fromUtf8(item.text) : item.id ? commandMenuText(item.id) : QString();
        // The expected menus are raw strings, where \t is a backslash and a letter. A real tab has
        // to be spelled the same way or no line with a shortcut would match.
        text.replace('\t', "\\t");
        // Two blanks stand for one level, so a command inside a submenu of a top-level menu, at
        // level 2, starts after four blanks.
        QString line = QString(item.level * 2, ' ') + QString::number(item.id);
        if (!text.isEmpty()) line += ' ' + text;
        lines.append(line);
    }
    // Join puts no line break after the last entry, so the raw strings must end right behind their
    // last line.
    return lines.join('\n');
}
} // namespace

// Pins the complete menus, with order, nesting, access keys, shown shortcuts and wording. A
// deliberate change to a menu layout or a command's text needs the same change in every tree below
// that contains it, since many entries are repeated from menu to menu.
TEST(CommandTable, TheMenuBarsOfTheMainWindowAndOfEachSectionType)
{
    // 999 stands for every section type without a menu of its own.
    const std::pair<int, const char*> menus[] = {
        {2, R"(0 &Проект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  0
  0 &Группа
    61014 &Создать...
    61015 &Удалить...
  32825 &Список проектов...
  0
  32909 Открыть &архив...
  32911 Открыть Viewer...
  0
  32899 &Настройка...
  0
  57616
  57665 В&ыход
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...
  32956 Arka+ анализ версии...)"},
        {82, R"(0 П&роект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32965 Основные &данные проекта...
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  33010 &Блокировки...
  0
  32954 &Отчет с информацией о проекте...\tCtrl+I
  0
  0 &Архив
    32908 &Создать...
    32909 &Открыть...
  32910 О&тправить по e-mail...
  32911 Открыть Viewer...
  0
  0 &Группа
    61014 &Создать...
    61015 &Удалить...
  0
  57616
  57665 В&ыход
0 Пр&авка
  57634 &Копировать...
  32783 Пе&реместить...
  57632 У&далить...\tDel
  0
  60937 Все &скопировать...\tShift+Ctrl+C
  60939 Все пере&местить...\tShift+Ctrl+V
  57633 &Все удалить...
0 &Окна
  57650 &Каскадом
  57651 &Мозаикой
  0
  57680 &Следующее окно\tCtrl+Tab
  57681 &Предыдущее окно\tCtrl+Shift+Tab
  0
  57602 &Закрыть окно\tCtrl+F4
  32868 Закрыть все окна
  65280
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...)"},
        {109, R"(0 П&роект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32965 Основные &данные проекта...
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  33010 &Блокировки...
  0
  32954 Список &позиций...\tCtrl+I
  0
  0 &Архив
    32908 &Создать...
    32909 &Открыть...
  32910 &Послать по почте ...
  32911 Открыть Viewer...
  0
  57616
  57665 В&ыход
0 По&зиция
  32860 &Создать...\tShift+N
  32861 &Открыть...\tShift+O
  0
  60931 &Расчёт\tF12
  60932 Расчёт...\tShift+F12
  0
  60933 &Протокол ввода
  60934 Протокол ввода...
  32906 Распечатать данные плана позиций
  32955 Данные плана позиций, создать отчет
  0
  32892 Освободить позицию
  32854 &Удалить отметку пакета
  32871 Удалить &все отметки пакета
0 Пр&авка
  32863 &Создать копию...\tCtrl+D
  32869 &Переименовать...\tF2
  0
  57634 &Копировать...
  32783 Пе&реместить...
  57632 У&далить...\tDel
  0
  60937 Все &скопировать...\tShift+Ctrl+C
  60939 Все пере&местить...\tShift+Ctrl+V
  57633 &Все удалить...
  0
  32907 Восстановить поврежденный проект...
0 &Вид
  32851 Краткая/Развернутая форма
  60938 Сор&тировать...
  32817 &Обновить\tF5
0 &Окна
  57650 &Каскадом
  57651 &Мозаикой
  0
  57680 &Следующее окно\tCtrl+Tab
  57681 &Предыдущее окно\tCtrl+Shift+Tab
  0
  57602 &Закрыть окно\tCtrl+F4
  32868 Закрыть все окна
  65280
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...)"},
        {999, R"(0 П&роект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32965 Основные &данные проекта...
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  33010 &Блокировки...
  0
  32954 &Содержание...\tCtrl+I
  0
  0 &Архив
    32908 &Создать...
    32909 &Открыть...
  32910 &Послать по почте ...
  32911 Открыть Viewer...
  0
  57616
  57665 В&ыход
0 &Окна
  57650 &Каскадом
  57651 &Мозаикой
  0
  57680 &Следующее окно\tCtrl+Tab
  57681 &Предыдущее окно\tCtrl+Shift+Tab
  0
  57602 &Закрыть окно\tCtrl+F4
  32868 Закрыть все окна
  65280
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...)"},
        {108, R"(0 П&роект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32965 Основные &данные проекта...
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  33010 &Блокировки...
  0
  32954 &Содержание...\tCtrl+I
  0
  0 &Архив
    32908 &Создать...
    32909 &Открыть...
  32910 &Послать по почте ...
  32911 Открыть Viewer...
  0
  57616
  57665 В&ыход
0 &Документ
  32860 &Создать...\tShift+N
  32861 &Открыть\tShift+O
0 Пр&авка
  57634 &Копировать...
  32783 Пе&реместить...
  57632 У&далить...\tDel
  32869 &Переименовать\tF2
  0
  60937 Все &скопировать...\tShift+Ctrl+C
  60939 Все пере&местить...\tShift+Ctrl+V
  57633 &Все удалить...
0 &Вид
  32851 Краткая/Развернутая форма
  32817 &Обновить\tF5
  0
  32958 &Типы документов...
0 &Окна
  57650 &Каскадом
  57651 &Мозаикой
  0
  57680 &Следующее окно\tCtrl+Tab
  57681 &Предыдущее окно\tCtrl+Shift+Tab
  0
  57602 &Закрыть окно\tCtrl+F4
  32868 Закрыть все окна
  65280
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...)"},
        {141, R"(0 П&роект
  57600 &Создать...\tCtrl+N
  57601 &Открыть...\tCtrl+O
  33020 &Найти...\tCtrl+Shift+F
  0
  32852 &Информация о проекте...\tCtrl+W
  32965 Основные &данные проекта...
  32810 &Удалить...\tCtrl+Del
  32872 &Копировать...
  33010 &Блокировки...
  0
  32954 &Содержание...\tCtrl+I
  0
  0 &Архив
    32908 &Создать...
    32909 &Открыть...
  32910 &Послать по почте ...
  32911 Открыть Viewer...
  0
  57616
  57665 В&ыход
0 П&рофиль
  32860 &Новая\tShift+N
  32861 &Открыть\tShift+O
0 Пр&авка
  32869 &Переименовать\tF2
  0
  57634 &Копировать...
  32783 Пе&реместить...
  57632 У&далить...\tDel
  0
  60937 Все &скопировать...\tShift+Ctrl+C
  60939 Все пере&местить...\tShift+Ctrl+V
  57633 &Все удалить...
0 &Вид
  32851 Краткая/Развернутая форма
  32817 &Обновить\tF5
0 &Окна
  57650 &Каскадом
  57651 &Мозаикой
  0
  57680 &Следующее окно\tCtrl+Tab
  57681 &Предыдущее окно\tCtrl+Shift+Tab
  0
  57602 &Закрыть окно\tCtrl+F4
  32868 Закрыть все окна
  65280
0 По&мощь
  57669 &Справка\tF1
  0
  57664 О Менеджере проектов...)"},
    };
    // Texts are compared whole, so a single blank counts. The resource number in the message tells
    // which of the menus differs.
    for (const auto& [resource, expected] : menus) EXPECT_EQ(menuTree(resource), QString::fromUtf8(expected)) << resource;
}

namespace {

// Runs the commands against an open section document. The folders are nested as group, project,
// section: "Gruppe", "Brücke", "Statik". Commands about the project therefore have to work from
// the parent of the document's own folder.
class ProjectCommandTest : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // The second number is the section type that open() is given later: 0x8000 yields a
        // project page from this template, 1 an ordinary section. The project template is kept so
        // that tests can look at the pages it opened.
        projectTemplate = addTemplate(82, 0x8000);
        addTemplate(109, 1);
        group = makeFolder("Gruppe");
        sectionFolder = makeFolder("Gruppe/Brücke/Statik");
        doc = open(1, sectionFolder, "Brücke", group);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use doc
        // without checking it.
        ASSERT_NE(doc, nullptr);
        messages = &platform::installScriptedMessages();
    }
    // Sends a command along the route of the open section: the document as frame document, then
    // its first view, then the document again as an ordinary target. The application is not in the
    // route.
    bool run(int id) { return CCommandRouter::Execute(CCommandRoute{doc, {doc->GetFirstView(), doc}}, id); }

    // A stand-in for the base-data program that writes its arguments beside itself.
    QString installBaseDataProgram(const QString& section)
    {
        const QString programs = makeFolder("programs");
        const QString program = programs + "/VarOruv.exe";
        // The arguments go to a .part file that is renamed when complete. A reader waiting for
        // .args therefore never sees half of the list. Each argument ends with a line break.
        testsupport::writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n");
        // Without the execute permission the program cannot be started, a state that a later test
        // brings about on purpose.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The exe entry names the folder, not the program; the file name VarOruv.exe has to be
        // added by the code under test.
        testsupport::writeAll(home.path() + "/qv.ini", ("[" + section + "]\nexe=" + programs + "\n").toUtf8());
        return program;
    }
    QString argumentsOf(const QString& program)
    {
        // The program runs on its own after the command has returned, so its record is polled
        // every 20 ms for at most ten seconds. The sleep does not run the event loop. After the
        // deadline the caller's comparison reports the failure.
        const QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(program + ".args") && !deadline.hasExpired()) QThread::msleep(20);
        return QString::fromUtf8(testsupport::readAll(program + ".args"));
    }

    // The raw pointers of this fixture are borrowed; nothing here deletes them.
    CProjDocTemplate* projectTemplate = nullptr;
    QString group;
    QString sectionFolder;
    TestDoc* doc = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(ProjectCommandTest, NewProjectProposesThePendingGroupOnceThenTheSectionsGroup)
{
    // A group waiting in the host is used up by the first command. The second run falls back to
    // the section's own group, so the two proposals differ: the first holds the bare name "Neue
    // Gruppe", the second the path of the group folder.
    sectionHost.newGroup = "Neue Gruppe";
    EXPECT_TRUE(run(cmd::NewProject));
    EXPECT_TRUE(run(cmd::NewProject));
    EXPECT_EQ(mainFrame->asked, (QStringList{QString::fromUtf8("create Neue Gruppe / Brücke"),
                                             QString::fromUtf8("create ") + group + QString::fromUtf8(" / Brücke")}));
    EXPECT_TRUE(sectionHost.newGroup.isEmpty());
    EXPECT_TRUE(projectTemplate->documents().isEmpty());   // the dialog made nothing
}

TEST_F(ProjectCommandTest, ANewProjectOpensItsProjectPage)
{
    mainFrame->createdProject = "Neu";
    makeFolder("Gruppe/Neu");
    EXPECT_TRUE(run(cmd::NewProject));
    // Must be fatal, because front() on an empty list is undefined.
    ASSERT_EQ(projectTemplate->documents().size(), 1);
    CProjDoc* page = projectTemplate->documents().front();
    EXPECT_EQ(page->m_szSectionDir, group + "/Neu");
    EXPECT_EQ(page->m_szProject, "Neu");
}

TEST_F(ProjectCommandTest, TheServiceDialogsGetTheSectionsProject_TheApplicationsCommandsStayDisabled)
{
    for (int id : {int(cmd::ProjectInfo), int(cmd::DeleteProject), int(cmd::CopyProject)}) EXPECT_TRUE(run(id));
    const QString which = group + QString::fromUtf8(" / Brücke");
    // The entries follow the order of the loop. Each dialog gets the group's path and the
    // project's name, not the folder of the section.
    EXPECT_EQ(mainFrame->asked, (QStringList{"info " + which, "delete " + which, "copy " + which}));

    // This route ends at the document, so commands that only the application handles find no
    // handler and stay disabled.
    const CCommandRoute route{doc, {doc->GetFirstView(), doc}};
    for (int id : {int(cmd::OpenProject), int(cmd::OpenViewer)})
        EXPECT_FALSE(CCommandRouter::Update(route, id).m_bEnabled) << id;
    for (int id : {int(cmd::NewProject), int(cmd::ProjectInfo), int(cmd::BaseData), int(cmd::SaveArchive), int(cmd::Contents)})
        EXPECT_TRUE(CCommandRouter::Update(route, id).m_bEnabled) << id;
    // Sending needs the desktop's mail command.
    EXPECT_EQ(CCommandRouter::Update(route, cmd::SendMail).m_bEnabled, sectionHost.MailAvailable());
}

TEST_F(ProjectCommandTest, BaseDataStartsTheProgramWithTheProjectFolder)
{
    struct Case {
        const char* section;
        bool projectPage;
    };
    // Covers both section names under which qv.ini may give the program's folder, then a project
    // page. The section lies in "Brücke/Statik" and the page in "Brücke" itself, yet both must
    // pass on "Brücke".
    for (const Case c : {Case{"StandardData", false}, Case{"RadezozAzuvuzi", false}, Case{"StandardData", true}}) {
        const QString program = installBaseDataProgram(c.section);
        // The program's path is the same in each round. An old record would satisfy argumentsOf at
        // once and hide a program that was not started.
        QFile::remove(program + ".args");
        CProjDoc* target = doc;
        if (c.projectPage) target = open(0x8000, group + "/Brücke", "Brücke", group);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(CCommandRouter::Execute(CCommandRoute{target, {target}}, cmd::BaseData));
        // The expected text is one line, so a second argument would fail the comparison as well.
        EXPECT_EQ(argumentsOf(program), group + QString::fromUtf8("/Brücke\n")) << c.section;
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(ProjectCommandTest, BaseDataNamesAQuotedFolderAsOneArgument)
{
    const QString program = installBaseDataProgram("StandardData");
    // The project's name contains a quote, a blank and a quote. Were the command line put together
    // as text and split again, it would fall apart into one argument ending in "a" and another
    // "b". The record must show a single line.
    const QString odd = makeFolder("Gruppe/a\" \"b/Statik");
    CProjDoc* section = open(1, odd, "a\" \"b", group);
    ASSERT_NE(section, nullptr);
    CCommandRouter::Execute(CCommandRoute{section, {section}}, cmd::BaseData);
    EXPECT_EQ(argumentsOf(program), group + "/a\" \"b\n");
}

TEST_F(ProjectCommandTest, BaseDataReportsAMissingOrUnstartableProgram)
{
    // No qv.ini and no program exist yet. The command still counts as handled; the failure is told
    // by message 74, whose text begins with the program's name.
    EXPECT_TRUE(run(cmd::BaseData));
    ASSERT_EQ(messages->shownIds(), QList<int>{74});
    EXPECT_TRUE(messages->shown.front().text.startsWith("VarOruv.exe"));

    const QString program = installBaseDataProgram("StandardData");
    // Now the program is found but lacks the execute permission, so the failure comes from
    // starting it and is reported by a different message.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(run(cmd::BaseData));
    // The list keeps growing within a test, so the 74 of the first half is still in front.
    ASSERT_EQ(messages->shownIds(), (QList<int>{74, 5}));
    // Message 5 shows the command line with program and project folder each in quotes.
    EXPECT_TRUE(messages->shown.last().text.contains('"' + program + "\" \"" + group + QString::fromUtf8("/Brücke\"")))
        << messages->shown.last().text.toStdString();
}
