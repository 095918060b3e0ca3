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
// Starts argv[0] with the rest of argv as its arguments, detached and without a shell, so that
// no argument is split or interpreted again (a file name may hold blanks or quotes). The child
// gets workingFolder (empty = inherit), /dev/null as its input and VIREON_HOME set to the suite
// root, as the calculation start gives them. A program path with "/" that is relative is taken
// from the working folder; a bare name is looked up on PATH. Answers as qv_WinExec: 33 started,
// 0 no program, 2 not found, 3 working folder missing, 5 not executable, 11 could not start. Each
// start is one line in the log (folder and arguments). pid, when given, gets the child's id.
int StartProgram(const QStringList& argv, const QString& workingFolder = QString(), qint64* pid = nullptr);

// quotedArguments, when given, gets for each argument whether a double quote stood in it.
QStringList splitCommandLine(const QString& commandLine, QList<bool>* quotedArguments = nullptr);
// Starts program with arguments detached, without a shell. True when it started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   qint64* pid = nullptr);
} // namespace suite
