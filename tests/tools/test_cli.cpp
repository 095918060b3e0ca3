// The command-line contract of dossier-cli: options, exit codes.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QProcess>

using testsupport::CliRun;
using testsupport::runCli;

TEST(Cli, VersionAndHelp)
{
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the program name and the space after it are compared, so a new version number does not
    // break the test.
    EXPECT_TRUE(version.out.startsWith("dossier-cli ")) << version.out.toStdString();

    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--home DIR"));
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    // In order: no command at all, an unknown command, an option without its value, an unknown
    // option.
    for (const QStringList& args : {QStringList{}, QStringList{"no-such-command"}, QStringList{"--home"},
                                    QStringList{"--bogus"}}) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}
