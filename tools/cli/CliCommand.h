#pragma once
// Subcommands of dossier-cli. Each source file in tools/cli registers its commands with
// DOSSIER_CLI_COMMAND; main() looks them up by name.
//
// Exit status: 0 success, 1 the request was refused (reason on stderr), 2 usage error.
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace cli {

enum ExitCode { Ok = 0, Refused = 1, Usage = 2 };

struct Context {
    QStringList args;     // the arguments after the subcommand's name
    QTextStream& out;     // stdout, UTF-8
    QTextStream& err;     // stderr, UTF-8
};

using Handler = std::function<int(Context&)>;

struct Command {
    QString name;
    QString usage;        // one line: "groups", "projects GROUP", ...
    QString summary;      // one line for --help
    Handler run;
    // Runs under a QGuiApplication on the offscreen platform (fonts and painting: the reports).
    bool needsGui = false;
};

void registerCommand(Command command);
const Command* findCommand(const QString& name);
QList<const Command*> allCommands();

// The hidden option --complete (tools/cli/Completion.cpp): candidates for the shell's completion.
int complete(const QStringList& args, QTextStream& out);

struct Registrar {
    explicit Registrar(Command command) { registerCommand(std::move(command)); }
};

inline int refuse(Context& ctx, const QString& reason)
{
    ctx.err << "dossier-cli: " << reason << '\n';
    return Refused;
}

inline int usage(Context& ctx, const QString& text)
{
    ctx.err << "usage: dossier-cli " << text << '\n';
    return Usage;
}

// A group named by a relative folder path is taken from the working folder.
inline QString groupArg(const QString& arg)
{
    return arg.contains('/') && !QFileInfo(arg).isAbsolute() ? QFileInfo(arg).absoluteFilePath() : arg;
}

} // namespace cli

#define DOSSIER_CLI_CONCAT2(a, b) a##b
#define DOSSIER_CLI_CONCAT(a, b) DOSSIER_CLI_CONCAT2(a, b)
#define DOSSIER_CLI_COMMAND(...) \
    static ::cli::Registrar DOSSIER_CLI_CONCAT(cliRegistrar_, __LINE__){::cli::Command{__VA_ARGS__}}
