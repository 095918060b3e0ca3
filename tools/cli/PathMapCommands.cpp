// dossier-cli path-map: this machine's mapping of the Windows paths of shared files to its own folders.
#include "CliCommand.h"

#include "suite/settings/PathMapping.h"

namespace {

using cli::refuse;
using cli::usage;

// Shared by the usage error and the command's registration, so the two texts cannot drift apart.
constexpr const char* kUsage = "path-map list|add WINDOWS_PREFIX LINUX_PREFIX|remove WINDOWS_PREFIX";

// Each verb is accepted only with its exact number of arguments. A wrong count, an unknown verb or
// no argument at all (value(0) is then empty) falls through to the usage text at the end, before
// any mapping is touched.
int runPathMap(cli::Context& ctx)
{
    const QString what = ctx.args.value(0);
    QString error;
    if (what == "list" && ctx.args.size() == 1) {
        for (const suite::PathMapEntry& e : suite::pathMappings()) ctx.out << e.windowsPrefix << '\t' << e.linuxPrefix << '\n';
        return cli::Ok;
    }
    if (what == "add" && ctx.args.size() == 3) {
        if (!suite::addPathMapping(ctx.args[1], ctx.args[2], &error)) return refuse(ctx, error);
        return cli::Ok;
    }
    if (what == "remove" && ctx.args.size() == 2) {
        if (!suite::removePathMapping(ctx.args[1], &error)) return refuse(ctx, error);
        return cli::Ok;
    }
    return usage(ctx, kUsage);
}

} // namespace

DOSSIER_CLI_COMMAND("path-map", kUsage,
                    "this machine's mapping of Windows path prefixes to its folders: WINDOWS_PREFIX<TAB>LINUX_PREFIX", runPathMap);
