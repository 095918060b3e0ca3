#pragma once
// Hooks through which tests reach the moments that a crash or a rare file system would otherwise
// reach only by chance. The environment variable DOSSIER_TEST_HOOKS holds comma-separated words:
//   kill-at=NAME         the process kills itself (SIGKILL) when it reaches killPoint(NAME)
//   no-rename-exchange   the file system is taken to refuse renameat2's RENAME_EXCHANGE
// Without the variable every hook is off and costs one comparison.
#include <QByteArray>

namespace suite {

// Ends the process at once, as a kill -9 would, when the hooks name this point.
void killPoint(const char* name);
// True when the hooks hold this word.
bool testHook(const char* word);
// Replaces the hooks of the environment for this process (tests running in-process); an empty
// text switches every hook off.
void setTestHooks(const QByteArray& hooks);

} // namespace suite
