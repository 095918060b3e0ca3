#pragma once
// Hooks through which tests reach the moments that a crash or a rare file system would otherwise
// reach only by chance. The environment variable DOSSIER_TEST_HOOKS holds comma-separated words:
//   kill-at=NAME         the process kills itself (SIGKILL) when it reaches killPoint(NAME)
//   no-rename-exchange   the file system is taken to refuse renameat2's RENAME_EXCHANGE
//   host=NAME            the host name that locks, open marks and reservations record
//   boot-id=ID           the boot id that they record (two processes of one machine act as two)
//   pause-dir=FOLDER     where the points below leave their files
//   pause-at=NAME        at pausePoint(NAME) the process writes FOLDER/NAME and waits until
//                        FOLDER/NAME.go exists (at most a minute)
//   mark-at=NAME         at markPoint(NAME) the process writes FOLDER/NAME and goes on
// Without the variable every hook is off and costs one comparison.
#include <QByteArray>

namespace suite {

// Ends the process at once, as a kill -9 would, when the hooks name this point.
void killPoint(const char* name);
// Stops at this point until the test lets the process go on (pause-at), or tells the test that
// the process got here (mark-at).
void pausePoint(const char* name);
void markPoint(const char* name);
// True when the hooks hold this word.
bool testHook(const char* word);
// The value of a "name=value" word of the hooks; empty when there is none.
QByteArray testHookValue(const char* name);
// Replaces the hooks of the environment for this process (tests running in-process); an empty
// text switches every hook off.
void setTestHooks(const QByteArray& hooks);

} // namespace suite
