#pragma once
// User messages. Every message box of the program goes through ShowMessage with the string id
// under which the text stands in the string table (platform/StringTable). The widget layer
// installs a presenter that shows a modal box; without one (dossier-cli) the text goes to stderr
// and the default answer is taken; tests install ScriptedMessages.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { Stop, Exclamation, Question, Information, None };
// The answers, numbered as the Windows message box numbers them.
enum MsgAnswer { IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7 };

struct MessageRequest {
    int id = 0;               // string id, also the help id
    QString text;             // with the arguments filled in
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::Stop;
    QString caption;          // empty: the suite's title "DOSSIER"
    int defaultButton = 0;    // the answer whose button is the default; 0: the first button
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int present(const MessageRequest& request) = 0;
    // A presenter that needs no particular thread (no widgets) is called directly from any
    // thread, one call at a time; any other is called on the thread that installed it.
    virtual bool presentsOnAnyThread() const { return false; }
};

// The text of a string id in the user's language: "%1".."%9" and, in order, "%s"/"%d" are replaced by args.
// Unknown ids give an empty text.
QString messageText(int id, const QStringList& args = {});
// The same text as written in the table, never translated: for texts that are stored in files other
// installations read (the entries of the recent list and of the windows to open again).
QString untranslatedText(int id, const QStringList& args = {});
bool hasMessageText(int id);
// The same filling for any text: "%1".."%9" take args by number, "%s"/"%d" the next argument in
// order; "%%" gives "%"; a placeholder without an argument stays as it stands.
QString fillPlaceholders(const QString& text, const QStringList& args);

int ShowMessage(int id, const QStringList& args = {}, MsgButtons buttons = MsgButtons::Ok,
                MsgIcon icon = MsgIcon::Stop);
int ShowMessageText(int id, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                    MsgIcon icon = MsgIcon::Stop);   // a composed text under an id
int ShowRequest(const MessageRequest& request);          // with a caption or default button of its own

// Takes ownership; null restores the headless presenter.
void setMessagePresenter(std::unique_ptr<MessagePresenter> presenter);

// For tests: answers from a queue (the default answer when it runs dry) and records every request.
class ScriptedMessages : public MessagePresenter {
public:
    int present(const MessageRequest& request) override;
    bool presentsOnAnyThread() const override { return true; }
    void answer(int answer) { m_answers.append(answer); }
    QList<MessageRequest> shown;
    QList<int> shownIds() const;

private:
    QList<int> m_answers;
};
// Installs a fresh ScriptedMessages and returns it (owned by the service).
ScriptedMessages& installScriptedMessages();

int defaultAnswer(MsgButtons buttons);   // Ok: IdOk; YesNo: IdNo; with Cancel: IdCancel

} // namespace platform
