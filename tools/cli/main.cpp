// dossier-cli: the scriptable front end of the project manager.
#include "CliCommand.h"
#include "platform/Translations.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/runtime/FileIO.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMap>
#include <cstdio>

namespace cli {
namespace {
QMap<QString, Command>& registry()
{
    static QMap<QString, Command> commands;
    return commands;
}
} // namespace

void registerCommand(Command command) { registry().insert(command.name, std::move(command)); }

const Command* findCommand(const QString& name)
{
    auto it = registry().constFind(name);
    return it == registry().constEnd() ? nullptr : &it.value();
}

QList<const Command*> allCommands()
{
    QList<const Command*> list;
    for (const Command& c : registry()) list.append(&c);
    return list;
}
} // namespace cli

static void printHelp(QTextStream& out)
{
    out << "Usage: dossier-cli [--home DIR] COMMAND [ARGS...]\n"
           "       dossier-cli --help | --version\n\n"
           "Options:\n"
           "  --home DIR   the suite's installation root (default: the configured one,\n"
           "               or the suite home made under the user's data folder)\n\n"
           "Commands:\n";
    // A usage too long for its column puts the summary on a line of its own; two blanks at least
    // stand between a usage and its summary, which is how scripts and the completion tell them apart.
    constexpr int kUsageColumn = 34;
    for (const cli::Command* c : cli::allCommands()) {
        if (c->usage.size() <= kUsageColumn - 2)
            out << "  " << qSetFieldWidth(kUsageColumn) << Qt::left << c->usage << qSetFieldWidth(0) << c->summary << '\n';
        else
            out << "  " << c->usage << '\n' << QString(kUsageColumn + 2, ' ') << c->summary << '\n';
    }
    out << "\nExit status: 0 success, 1 request refused, 2 usage error.\n";
}

// The command's name as main() will find it: the first argument after the options.
static bool commandNeedsGui(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--home") {
            ++i;
            continue;
        }
        if (a.startsWith("--")) return false;
        const cli::Command* c = cli::findCommand(QString::fromUtf8(a));
        return c && c->needsGui;
    }
    return false;
}

int main(int argc, char* argv[])
{
    // Reports lay text out with fonts, which need a GUI application; headless, on no screen.
    std::unique_ptr<QCoreApplication> application;
    if (commandNeedsGui(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("dossier");
    QCoreApplication::setApplicationVersion(DOSSIER_VERSION);
    // The suite's messages in the user's language (Russian, or English under an English locale);
    // Qt's system error texts stay English like the program's own messages.
    platform::installTranslations(platform::QtOwnTexts::English);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Arguments as the file system spells names: a folder name that is no UTF-8 text stays itself.
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(fio_decodeName(QByteArray(argv[i])));

    // Asked by the shell at every Tab: answered before anything of the suite home is set up.
    if (!args.isEmpty() && args.first() == "--complete") {
        const int rc = cli::complete(args.mid(1), out);
        out.flush();
        return rc;
    }
    while (!args.isEmpty() && args.first().startsWith("--")) {
        const QString opt = args.takeFirst();
        if (opt == "--help") { printHelp(out); return cli::Ok; }
        if (opt == "--version") { out << "dossier-cli " << DOSSIER_VERSION << '\n'; return cli::Ok; }
        if (opt == "--home") {
            if (args.isEmpty()) { err << "dossier-cli: --home needs a folder\n"; return cli::Usage; }
            suite::setSuiteRootOverride(args.takeFirst());
            continue;
        }
        err << "dossier-cli: unknown option " << opt << "\n";
        return cli::Usage;
    }
    if (args.isEmpty()) { printHelp(err); return cli::Usage; }

    const QString name = args.takeFirst();
    suite::ensureSuiteHome();
    // What a copy, deletion, restore or archive of an earlier run left unfinished is settled first.
    suite::recoverInterruptedWork();
    const cli::Command* command = cli::findCommand(name);
    if (!command) {
        err << "dossier-cli: unknown command " << name << " (see --help)\n";
        return cli::Usage;
    }
    cli::Context ctx{args, out, err};
    const int rc = command->run(ctx);
    out.flush();
    err.flush();
    return rc;
}
