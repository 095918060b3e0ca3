#pragma once
// Opening a file with the desktop's default program: xdg-open, started without a shell with the
// absolute path as its one argument and the file's folder as its working folder.
//
// xdg-open may run the program in the foreground and return only when it ends, so nobody waits
// for it: success means "started". A non-zero exit within kEarlyExitMs (2 file missing, 3 no
// program for the type, 4 the program failed) is reported afterwards through a callback.
#include <QObject>
#include <QString>

#include <functional>

namespace platform {

constexpr int kEarlyExitMs = 3000;

// The opener on PATH (empty when there is none).
QString desktopOpenerProgram();
bool desktopOpenerAvailable();

// Starts the opener for path (made absolute). False when it cannot be started. onEarlyFailure
// runs on context's thread, while context lives, when the opener ends with a non-zero status
// within kEarlyExitMs (its exit status as the argument).
bool openWithDesktop(const QString& path, QObject* context, std::function<void(int exitStatus)> onEarlyFailure);

// For programs without an event loop: starts the opener and waits at most waitMs. The exit
// status when it ended by then, 0 when it still runs, -1 when it could not be started.
int openWithDesktopAndWait(const QString& path, int waitMs = kEarlyExitMs);

// Starts program with arguments (no shell) in workingFolder, stdin from /dev/null; the child is
// reaped when it ends. Its pid, or -1 when it could not be started.
qint64 spawnProgram(const QString& program, const QStringList& arguments, const QString& workingFolder);

} // namespace platform
