// notify, config-changed: how the suite's other programs talk to the running project manager.
#include "CliCommand.h"
#include "suite/runtime/DdeApi.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool parseNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 0);   // decimal, or 0x.. as the suite's programs write codes
    return ok;
}

int report(cli::Context& ctx, const platform::IpcResult& result)
{
    switch (result.status) {
    case platform::IpcStatus::Answered:
        ctx.out << result.answer << '\n';
        return cli::Ok;
    case platform::IpcStatus::NoServer:
        ctx.err << "dossier-cli: the project manager is not running\n";
        return cli::Refused;
    case platform::IpcStatus::Failed:
        break;
    }
    // No number: a refusal or silence is not the answer 0, which scripts take for "nobody shows it".
    ctx.err << "dossier-cli: no answer from the project manager: " << result.error << '\n';
    return cli::Refused;
}

int runNotify(cli::Context& ctx)
{
    int code = 0;
    if (ctx.args.size() < 2 || ctx.args.size() > 3 || !parseNumber(ctx.args[0], code) || code < 0 || code > 0xFFFF) {
        ctx.err << "usage: dossier-cli notify CODE FOLDER [TEXT]  (CODE 0 to 65535)\n";
        return cli::Usage;
    }
    const QString folder = ctx.args[1];
    const QString text = ctx.args.size() > 2 ? ctx.args[2] : QString();
    if (folder.toUtf8().size() > platform::kIpcMaxFieldBytes || text.toUtf8().size() > platform::kIpcMaxFieldBytes) {
        ctx.err << "dossier-cli: FOLDER and TEXT are limited to " << platform::kIpcMaxFieldBytes << " bytes\n";
        return cli::Usage;
    }
    // The receiver runs in another folder: name the folder absolutely.
    const QString absolute = folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return report(ctx, suite::dsddeapi_SendNotify(code, absolute, text));
}

int runConfigChanged(cli::Context& ctx)
{
    int wparam = 0;
    if (ctx.args.size() != 1 || !parseNumber(ctx.args[0], wparam)) {
        ctx.err << "usage: dossier-cli config-changed WPARAM\n";
        return cli::Usage;
    }
    return report(ctx, suite::dsddeapi_SendConfigChange(wparam));
}

} // namespace

DOSSIER_CLI_COMMAND("notify", "notify CODE FOLDER [TEXT]",
                    "send a notification to the running project manager, print its answer", runNotify);
DOSSIER_CLI_COMMAND("config-changed", "config-changed WPARAM",
                    "announce a changed suite configuration to the running project manager", runConfigChanged);
