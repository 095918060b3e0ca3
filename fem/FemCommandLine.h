#pragma once
// The command lines of dsfem.cfg: "[working folder*]program arguments" with macros. Expansion is a
// pure function: it names the child's working folder and its argument list and starts nothing.
//
// The template is split at "*" first and its command part cut into arguments by its own blanks and
// double quotes; only then are the macros of each argument replaced. A macro's value is literal
// text inside its argument: it is never split, never scanned for macros or quotes again, so a
// model or folder name with blanks, quotes, "*" or "$" stays one argument.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fem {

struct CommandContext {
    QString model;           // $POS (empty when no model is current)
    QString sectionFolder;   // $DIR
    QString group;           // $GR
    QString project;         // $PR
    QString subFolder;       // $BG
    QString suiteRoot;       // relative program folders are taken from here
    QString currentFolder;   // a relative working folder is taken from here (the program's own)
    // [section] key of qv.ini; nullopt when missing.
    std::function<std::optional<QString>(const QString& section, const QString& key)> qvValue;
    std::function<bool(const QString& path)> exists;      // file or folder
    std::function<bool(const QString& path)> isFolder;
};

struct ExpandedCommand {
    QString workingFolder;   // empty: the child inherits the program's current folder
    QStringList argv;
    QString display;         // argv as one readable line (arguments quoted where needed)
    QString refusal;         // non-empty: nothing may start; the reason
    int message = 0;         // the user message that goes with a refusal (5 or 8), 0 none
    QStringList messageArgs;
};

constexpr int kMaxTemplateChars = 32 * 1024;

// Diagnostics of the expansion go to qv_message (unit "femview").
ExpandedCommand ExpandCommandLine(const QString& commandTemplate, const CommandContext& context);

// An argument as the log and the display show it: quoted when it holds a blank, a quote or nothing.
QString quotedArgument(const QString& argument);

// The context of a section: qv.ini of the suite home, the file system, the process's folder.
CommandContext SectionContext(const QString& model, const QString& sectionFolder, const QString& group,
                              const QString& project, const QString& subFolder);

} // namespace fem
