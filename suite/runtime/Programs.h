#pragma once
// Finding the suite's files and programs through the program sections of qv.ini, and starting
// programs.
#include <QString>
#include <QStringList>

// Looks `file` up in the folder(s) that qv.ini's [section] key names (a ";"-separated list is
// searched in order; a relative folder is taken from the suite root). 0 when found; `path` is
// then the full path, and empty otherwise. With section, key and file all empty: qv.ini itself
// (not found when the file is not there).
int qv_suche_datei(const QString& section, const QString& key, const QString& file, QString& path);
// The folder that qv.ini's [section] key names (the first existing one of a list). 0 when found.
int qv_suche_pfad(const QString& section, const QString& key, QString& path);

// Starts a program from a command line without a shell: the line is split into program and
// arguments (double quotes group, as on the command line of the Windows suite), nothing is
// interpreted by sh. The child gets `workingFolder` (empty = inherit). Answers above 31 when the
// program started; 2 when it was not found, 0 on an empty line.
int qv_WinExec(const QString& commandLine, int showMode, const QString& workingFolder = QString());

namespace suite {
QStringList splitCommandLine(const QString& commandLine);
// Starts program with arguments detached, without a shell. True when it started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   qint64* pid = nullptr);
} // namespace suite
