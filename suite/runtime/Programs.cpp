#include "suite/runtime/Programs.h"

#include "base/Diagnostics.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// WinExec's answers: above 31 started, else the error number.
constexpr int kStarted = 33;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadFormat = 11;

// The folders that qv.ini's [section] key names, in order: a ";"-separated list, blanks around
// each item trimmed, relative folders taken from the suite root.
QStringList configuredFolders(const QString& section, const QString& key)
{
    QString value;
    if (ini_read_string(QString(), section, key, value) != 0) return {};
    QStringList folders;
    const QString root = suite::suiteRoot();
    for (const QString& item : value.split(';')) {
        const QString folder = item.trimmed();
        if (folder.isEmpty()) continue;
        folders << QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : root + '/' + folder);
    }
    return folders;
}

// An argument as a reader of the log can take it apart again: quoted where it holds a blank, a
// quote or nothing.
QString quotedForLog(const QString& argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"']"))))
        return argument;
    QString quoted = argument;
    quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + quoted + '"';
}

} // namespace

int qv_suche_datei(const QString& section, const QString& key, const QString& file, QString& path)
{
    path.clear();
    if (section.isEmpty() && key.isEmpty() && file.isEmpty()) {
        const QString qvIni = suite::qvIniPath();
        if (!QFileInfo(qvIni).isFile()) return kFileNotFound;
        path = qvIni;
        return 0;
    }
    if (file.isEmpty()) return kFileNotFound;
    for (const QString& folder : configuredFolders(section, key)) {
        const QString candidate = QDir::cleanPath(folder + '/' + file);
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            return 0;
        }
    }
    return kFileNotFound;
}

int qv_suche_pfad(const QString& section, const QString& key, QString& path)
{
    path.clear();
    for (const QString& folder : configuredFolders(section, key)) {
        if (QFileInfo(folder).isDir()) {
            path = folder;
            return 0;
        }
    }
    return kPathNotFound;
}

// The show mode has no meaning for a program started on this platform: the program decides how
// its window appears.
int qv_WinExec(const QString& commandLine, int /*showMode*/, const QString& workingFolder)
{
    return suite::StartProgram(suite::splitCommandLine(commandLine), workingFolder);
}

namespace suite {

int StartProgram(const QStringList& argv, const QString& workingFolder, qint64* pid)
{
    if (argv.isEmpty() || argv.first().isEmpty()) return 0;
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) return kPathNotFound;
    QString program = argv.first();
    if (program.contains('/')) {
        // A relative path means the same to us and to the child, whose folder is workingFolder.
        if (QDir::isRelativePath(program))
            program = QDir::cleanPath((workingFolder.isEmpty() ? QDir::currentPath() : workingFolder) + '/' + program);
        const QFileInfo info(program);
        if (!info.exists()) return kFileNotFound;
        if (!info.isFile() || !info.isExecutable()) return kAccessDenied;
    } else {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return kFileNotFound;
    }
    QStringList shown;
    for (const QString& argument : argv) shown << quotedForLog(argument);
    diagnostics::logInfo("Program started", QDir::toNativeSeparators(workingFolder), shown.join(' '), "Programs", __LINE__);
    return startDetached(program, argv.mid(1), workingFolder, pid) ? kStarted : kBadFormat;
}

// The rules of the Windows command line: blanks separate arguments; double quotes group and
// are removed; inside quotes "" is one quote; backslashes are literal unless they precede a
// quote, where 2n backslashes give n and the quote keeps its meaning, 2n+1 give n and a
// literal quote.
QStringList splitCommandLine(const QString& commandLine, QList<bool>* quotedArguments)
{
    QStringList out;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool hadQuote = false;
    const auto finish = [&] {
        out << current;
        if (quotedArguments) quotedArguments->append(hadQuote);
        current.clear();
        hadQuote = false;
    };
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = commandLine[i];
        if (c == '\\') {
            qsizetype count = 0;
            while (i < n && commandLine[i] == '\\') {
                ++count;
                ++i;
            }
            inArgument = true;
            if (i < n && commandLine[i] == '"') {
                current += QString(count / 2, '\\');
                if (count % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current += QString(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            inArgument = true;
            hadQuote = true;
            if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if ((c == ' ' || c == '\t' || c == '\n' || c == '\r') && !quoted) {
            if (inArgument) finish();
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument) finish();
    return out;
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder, qint64* pid)
{
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIREON_HOME", suiteRoot());
    process.setProcessEnvironment(environment);
    return process.startDetached(pid);
}

} // namespace suite
