// The message service: filling of texts, the string table, scripted and default answers.
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QtConcurrent>

using namespace platform;

namespace {

// Clearing the presenter after each test keeps a script, or a presenter tied to a particular
// thread, from answering messages in the next one.
class Messages : public ::testing::Test {
protected:
    void TearDown() override { setMessagePresenter(nullptr); }
};

} // namespace

TEST(FillPlaceholders, Cases)
{
    // A plain %s or %d takes the next unused argument, while %1 and %2 pick by position counted
    // from one. So "%2 и %1" with "один", "два" gives "два и один", and "%1%1" uses its single
    // argument twice. A placeholder with no matching argument is left in the text as written.
    struct Case {
        const char* text;
        QStringList args;
        const char* expected;
    } cases[] = {
        {"Файл %s не найден", {"a.txt"}, "Файл a.txt не найден"},
        {"%s (%s)", {"Проект", "Группа"}, "Проект (Группа)"},
        {"%d позиций", {"12"}, "12 позиций"},
        {"%2 и %1", {"один", "два"}, "два и один"},
        {"%1%1", {"x"}, "xx"},
        {"%s и %s", {"один"}, "один и %s"},         // no argument left: stays
        {"%3", {"a"}, "%3"},
        {"100%% готово", {}, "100% готово"},
        {"%%s", {"a"}, "%s"},                       // an escaped percent is no placeholder
        {"%.2f м", {"1"}, "%.2f м"},                // not ours
        {"конец %", {"a"}, "конец %"},
        {"%s", {"%1 %s %%"}, "%1 %s %%"},           // arguments are not filled again
        {"%0 %a", {"x"}, "%0 %a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(StringTableData, SortedUniqueAndValidUtf8)
{
    const auto table = stringTable();
    // The front() and back() calls further down need at least one entry, so an empty table ends
    // the test here.
    ASSERT_FALSE(table.empty());
    // Strictly less checks order and uniqueness at once, since two equal neighbouring ids fail as
    // well. Starting at 1 keeps table[i - 1] inside the table.
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].id, table[i].id) << table[i].id;
    for (const StringEntry& e : table) {
        const QByteArray bytes(e.text);
        EXPECT_FALSE(bytes.isEmpty()) << e.id;
        // Decoding replaces invalid bytes with U+FFFD, which encodes back to different bytes, so
        // only valid UTF-8 survives the round trip unchanged.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << e.id;
        EXPECT_FALSE(bytes.contains("\\n")) << e.id;   // line feeds are real ones
    }
    // The first and last entries, then an id just past the end and one below zero: the borders
    // where a lookup by id is most likely to slip by one.
    EXPECT_EQ(findString(table.front().id), table.front().text);
    EXPECT_EQ(findString(table.back().id), table.back().text);
    EXPECT_EQ(findString(table.back().id + 1), nullptr);
    EXPECT_EQ(findString(-1), nullptr);
}

TEST(StringTableData, SampleTextsExactly)
{
    // written out independently of the table, byte for byte as the messages read
    const std::pair<int, const char*> samples[] = {
        {5, "Программа %1 не может быть выполнена. \nПроверьте общий конфигурационный файл и наличие программ."},
        {8, "Секция \"%1\"\nили запись \"%2\"\nв общем конфигурационном файле не найдены\n"
            "или необходимые файлы отсутствуют в указанной папке."},
        {25, "Нет доступа к папке или группе %1.\nПроверьте наличие файла или группы."},
        {53, "Вы уверены, что хотите удалить все выбранные позиции в %1?"},
        {67, "Файл %1 не найден.\nПроверьте общую конфигурацию и права на файл."},
        {68, "Папка с DOSSIER.HLP не найдена."},
        {83, "%s (%s)"},
        {61229, "Проект %1 (%2) уже существует.\nИмеющийся проект заменяется на заархивированный проект!\n\n"
                "Заменить проект?\n"},
        {61235, "Данные для "},
        {61236, "%s - %d позиция(и), %d маркировка(и)"},
        {61246, "Менеджер проектов не может открыть архив %1."},
        {61265, "Позиция\nДоступ\nПрог.\nСтатус\nСтраница\nНазвание\nДата"},
        {61275, "Titel"},
        {61310, "Вы уверены, что следует удалить определение для открытия файлов с расширением '%s'? "},
    };
    for (const auto& [id, text] : samples) {
        // A missing entry must stop the test here, because a QByteArray built from a null pointer
        // is merely empty and would hide the real cause.
        ASSERT_NE(findString(id), nullptr) << id;
        EXPECT_EQ(QByteArray(findString(id)), QByteArray(text)) << id;
    }
}

TEST(MessageTextLookup, FillsTableTexts)
{
    EXPECT_EQ(messageText(61236, {"Проект (Группа)", "12", "3"}),
              QString("Проект (Группа) - 12 позиция(и), 3 маркировка(и)"));
    // The expected sentence names the second argument before the first, so this covers a table
    // text that picks its arguments by number. The next check covers a surplus argument, which is
    // dropped.
    EXPECT_EQ(messageText(54, {"/p/x", "X"}), QString("Ошибка при удалении проекта X в папке /p/x."));
    EXPECT_EQ(messageText(68, {"unused"}), QString("Папка с DOSSIER.HLP не найдена."));
}

TEST(MessageTextLookup, UnknownIdIsEmpty)
{
    EXPECT_FALSE(hasMessageText(999999));
    EXPECT_TRUE(messageText(999999, {"a"}).isEmpty());
}

TEST(DefaultAnswers, PerButtons)
{
    // An unanswered question counts as declined: Cancel wherever that button exists, No where only
    // Yes and No are offered. Code that acts on IdYes or IdOk therefore does nothing destructive
    // without a real answer, except that a plain Ok box has no other reply.
    EXPECT_EQ(defaultAnswer(MsgButtons::Ok), IdOk);
    EXPECT_EQ(defaultAnswer(MsgButtons::OkCancel), IdCancel);
    EXPECT_EQ(defaultAnswer(MsgButtons::YesNo), IdNo);
    EXPECT_EQ(defaultAnswer(MsgButtons::YesNoCancel), IdCancel);
    EXPECT_EQ(defaultAnswer(MsgButtons::RetryCancel), IdCancel);
}

TEST_F(Messages, ScriptedAnswersInOrderThenDefault)
{
    const int id = stringTable().front().id;
    ScriptedMessages& scripted = installScriptedMessages();
    // Two answers are queued for four messages. The first two calls use them up in order; the
    // third falls back to No for YesNo and the fourth to Cancel for OkCancel.
    scripted.answer(IdYes);
    scripted.answer(IdCancel);
    EXPECT_EQ(ShowMessage(id, {}, MsgButtons::YesNoCancel, MsgIcon::Question), IdYes);
    EXPECT_EQ(ShowMessage(id, {}, MsgButtons::YesNoCancel), IdCancel);
    EXPECT_EQ(ShowMessage(id, {}, MsgButtons::YesNo), IdNo);
    EXPECT_EQ(ShowMessageText(77777, "собранный текст", MsgButtons::OkCancel, MsgIcon::Information), IdCancel);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(scripted.shownIds(), (QList<int>{id, id, id, 77777}));
    ASSERT_EQ(scripted.shown.size(), 4);
    EXPECT_EQ(scripted.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(scripted.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(scripted.shown[0].text, messageText(id));
    // The second call passed no icon, so this pins the default one.
    EXPECT_EQ(scripted.shown[1].icon, MsgIcon::Stop);
    EXPECT_EQ(scripted.shown[3].text, QString("собранный текст"));
}

TEST_F(Messages, RequestKeepsCaptionAndDefaultButton)
{
    ScriptedMessages& scripted = installScriptedMessages();
    MessageRequest request;
    request.id = 77;
    request.text = messageText(77);
    request.caption = messageText(76);
    request.buttons = MsgButtons::OkCancel;
    request.defaultButton = IdCancel;
    request.icon = MsgIcon::Exclamation;
    EXPECT_EQ(ShowRequest(request), IdCancel);
    ASSERT_EQ(scripted.shown.size(), 1);
    EXPECT_EQ(scripted.shown[0].caption, QString("Протокол"));
    EXPECT_EQ(scripted.shown[0].defaultButton, int(IdCancel));
}

TEST_F(Messages, UnknownIdStillShowsSomething)
{
    ScriptedMessages& scripted = installScriptedMessages();
    // With no table text to fill, the message must still carry the id and the arguments, so the
    // user has something to report.
    EXPECT_EQ(ShowMessage(999999, {"подробность"}, MsgButtons::YesNo), IdNo);
    ASSERT_EQ(scripted.shown.size(), 1);
    EXPECT_TRUE(scripted.shown[0].text.contains("999999"));
    EXPECT_TRUE(scripted.shown[0].text.contains("подробность"));
}

TEST_F(Messages, HeadlessTakesTheDefaultAnswer)
{
    // With no presenter installed, the text goes to stderr and the caller gets the default answer
    // instead of waiting.
    setMessagePresenter(nullptr);
    const int id = stringTable().front().id;
    testing::internal::CaptureStderr();
    const int answer = ShowMessage(id, {}, MsgButtons::YesNoCancel);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IdCancel);
    EXPECT_NE(QString::fromStdString(err).indexOf(messageText(id)), -1) << err;
}

TEST_F(Messages, ReinstallingGivesAFreshScript)
{
    ScriptedMessages& first = installScriptedMessages();
    first.answer(IdYes);
    ScriptedMessages& second = installScriptedMessages();
    // The Yes queued on the first script must not carry over, so the second one gives the default
    // No.
    EXPECT_EQ(ShowMessageText(1, "x", MsgButtons::YesNo), IdNo);
    EXPECT_EQ(second.shownIds(), QList<int>{1});
}

namespace {
// Needs its own thread, as a widget presenter does.
class ThreadBoundPresenter : public MessagePresenter {
public:
    int present(const MessageRequest&) override
    {
        calledOn = QThread::currentThread();
        // Retry differs from Cancel, the default for RetryCancel, so a caller that receives it
        // knows this presenter really ran.
        return IdRetry;
    }
    // Stays null until present() is called, which lets a test prove that it never was.
    QThread* calledOn = nullptr;
};
} // namespace

TEST_F(Messages, WorkerRequestRunsOnTheInstallingThread)
{
    auto owned = std::make_unique<ThreadBoundPresenter>();
    // Ownership moves to the service on the next line; this pointer is kept only to read calledOn
    // while the presenter stays installed.
    ThreadBoundPresenter* presenter = owned.get();
    setMessagePresenter(std::move(owned));
    // The request has to be carried out on this thread, so the loop below keeps processing events
    // until the worker is done. Blocking on result() straight away would leave both threads
    // waiting for each other.
    QFuture<int> answer = QtConcurrent::run([] { return ShowMessageText(5, "x", MsgButtons::RetryCancel); });
    while (!answer.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answer.result(), IdRetry);
    EXPECT_EQ(presenter->calledOn, QThread::currentThread());
}

TEST_F(Messages, WorkerRequestRefusedWhenTheInstallingThreadEnded)
{
    QThread installer;
    ThreadBoundPresenter* presenter = nullptr;
    // Without a context object the lambda runs in the thread that emits started(), so the
    // installer thread, not the main one, becomes the presenter's thread.
    QObject::connect(&installer, &QThread::started, [&] {
        auto owned = std::make_unique<ThreadBoundPresenter>();
        presenter = owned.get();
        setMessagePresenter(std::move(owned));
        // Lets the thread finish; otherwise the wait below would run into its time limit.
        installer.quit();
    });
    installer.start();
    ASSERT_TRUE(installer.wait(5000));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageText(5, "x", MsgButtons::RetryCancel), IdCancel);
    testing::internal::GetCapturedStderr();
    // The Cancel above was thus the default answer: the presenter was not called on a wrong
    // thread.
    EXPECT_EQ(presenter->calledOn, nullptr);
}

TEST_F(Messages, ScriptedAnswersFromWorkersWithoutAnEventLoop)
{
    ScriptedMessages& scripted = installScriptedMessages();
    scripted.answer(IdYes);
    // the main thread blocks here: a scripted presenter must not need it
    const int answer = QtConcurrent::run([] { return ShowMessageText(3, "x", MsgButtons::YesNo); }).result();
    // Yes is not the default for YesNo, so the worker did receive the answer scripted on the main
    // thread.
    EXPECT_EQ(answer, IdYes);
    EXPECT_EQ(scripted.shownIds(), QList<int>{3});
}
