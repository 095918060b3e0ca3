// dossier-cli --complete INDEX WORD...: the candidates for word INDEX of a command line being typed
// (WORD 0 is the program), for the shell's completion (packaging/dossier-cli.bash). What a word can
// be comes from the subcommands' usage lines, so a new subcommand is completed as soon as it is
// registered: GROUP and TO-GROUP take the suite's group names, PROJECT the projects of the group
// named before it, TYPE (of --section) the section types, FILE, ARCHIVE and OUT a file, FOLDER and
// DIR a folder. Nothing is made or changed: no suite home is set up for a completion.
//
// Output: a first line "words", "files", "folders" or "none", then for "words" the candidates
// that begin with the typed word, one a line, in the bytes the file system spells names with.
#include "CliCommand.h"

#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"
#include "suite/settings/SuiteHome.h"

#include <QRegularExpression>

namespace cli {
namespace {

struct UsageLine {
    QStringList positional;               // placeholders in order
    QMap<QString, QString> options;       // option -> its value's placeholder (empty for a flag)
};

// "pack GROUP PROJECT OUT [--section TYPE] [--positions NAME,...]": an option's value is the word
// right after it; everything else that is no option is a positional placeholder.
UsageLine parseUsage(const QString& usage)
{
    UsageLine parsed;
    QStringList words = QString(usage).remove('[').remove(']').split(' ', Qt::SkipEmptyParts);
    if (!words.isEmpty()) words.removeFirst();   // the subcommand's name
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w == "...") continue;
        if (w.startsWith("--")) {
            const bool takesValue = i + 1 < words.size() && !words[i + 1].startsWith("--");
            // A placeholder in capitals after an option is its value ("--section TYPE").
            const bool valueIsPlaceholder = takesValue && words[i + 1].front().isUpper();
            parsed.options.insert(w, valueIsPlaceholder ? words[i + 1] : QString());
            if (valueIsPlaceholder) ++i;
        } else {
            parsed.positional.append(w);
        }
    }
    return parsed;
}

enum class Kind { None, Words, Files, Folders };

struct Answer {
    Kind kind = Kind::None;
    QStringList words;
};

Answer words(QStringList list) { return {Kind::Words, std::move(list)}; }

QStringList groupNames()
{
    QStringList names;
    QList<QvGroupEntry> groups;
    if (qvproj_GetGroupListSort(groups))
        for (const QvGroupEntry& g : groups) names.append(g.name);
    return names;
}

QStringList projectNames(const QString& group)
{
    QStringList names;
    QList<QvProjectRecord> projects;
    if (!group.isEmpty() && qvproj_GetGroupInfoSort(groupArg(group), projects))
        for (const QvProjectRecord& p : projects) names.append(p.name);
    return names;
}

// The sub-folders of the project's sections when it is known, else of every section type.
QStringList sectionNames(const QString& group, const QString& project)
{
    QvProjectRecord record;
    const bool known = !group.isEmpty() && !project.isEmpty() && qvproj_GetProjInfo(groupArg(group), project, record);
    QStringList names;
    for (const QvSectionType& t : suite::SectionTypes::all())
        if ((t.type & QvSubfolderTypes) && !t.subFolder.isEmpty() && (!known || (record.sectionMask & t.type)))
            names.append(t.subFolder);
    names.removeDuplicates();   // both calculation formats live in "Statik"
    return names;
}

// What a placeholder takes; `group` and `project` are the words given for GROUP and PROJECT so far.
Answer valuesOf(const QString& placeholder, const QString& typed, const QString& group, const QString& project)
{
    static const QRegularExpression groupLike("^(TO-)?GROUP$");
    if (groupLike.match(placeholder).hasMatch())
        return typed.contains('/') ? Answer{Kind::Folders, {}} : words(groupNames());
    if (placeholder == "PROJECT") return words(projectNames(group));
    if (placeholder == "TYPE") return words(sectionNames(group, project));
    if (placeholder == "FILE" || placeholder == "ARCHIVE" || placeholder == "OUT") return {Kind::Files, {}};
    if (placeholder == "FOLDER" || placeholder == "DIR") return {Kind::Folders, {}};
    return {};
}

Answer completeCommand(const Command& command, const QStringList& typedArgs, const QString& current)
{
    const UsageLine usage = parseUsage(command.usage);
    QString group;
    QString project;
    QStringList usedOptions;
    int positional = 0;
    QString pendingValue;   // the placeholder of the option just typed
    for (const QString& arg : typedArgs) {
        if (!pendingValue.isEmpty()) {
            pendingValue.clear();
            continue;
        }
        if (usage.options.contains(arg)) {
            usedOptions.append(arg);
            pendingValue = usage.options.value(arg);
            continue;
        }
        if (positional < usage.positional.size()) {
            const QString& placeholder = usage.positional[positional];
            if (placeholder == "GROUP") group = arg;
            if (placeholder == "PROJECT") project = arg;
        }
        ++positional;
    }
    if (!pendingValue.isEmpty()) return valuesOf(pendingValue, current, group, project);
    if (current.startsWith('-')) {
        QStringList options;
        for (auto it = usage.options.cbegin(); it != usage.options.cend(); ++it)
            if (!usedOptions.contains(it.key())) options.append(it.key());
        return words(options);
    }
    if (positional < usage.positional.size()) return valuesOf(usage.positional[positional], current, group, project);
    return {};
}

Answer completeLine(const QStringList& line, int index)
{
    const QString current = line.value(index);
    int at = 1;
    // The options before the subcommand.
    while (at < index && line[at].startsWith("--")) {
        if (line[at] == "--home") {
            if (at + 1 == index) return {Kind::Folders, {}};
            suite::setSuiteRootOverride(line[at + 1]);
            at += 2;
        } else {
            ++at;
        }
    }
    if (at == index) {
        QStringList candidates;
        if (current.startsWith('-')) return words({"--home", "--help", "--version"});
        for (const Command* c : allCommands()) candidates.append(c->name);
        return words(candidates);
    }
    const Command* command = findCommand(line[at]);
    if (!command) return {};
    return completeCommand(*command, line.mid(at + 1, index - at - 1), current);
}

} // namespace

int complete(const QStringList& args, QTextStream& out)
{
    bool ok = false;
    const int index = args.value(0).toInt(&ok);
    const QStringList line = args.mid(1);
    if (!ok || index < 1 || index > line.size()) return Usage;
    const Answer answer = completeLine(line, index);
    const QString current = line.value(index);
    switch (answer.kind) {
    case Kind::None: out << "none\n"; break;
    case Kind::Files: out << "files\n"; break;
    case Kind::Folders: out << "folders\n"; break;
    case Kind::Words:
        out << "words\n";
        out.flush();
        for (const QString& word : answer.words) {
            if (!word.startsWith(current)) continue;
            if (out.device())
                out.device()->write(fio_encodeName(word) + '\n');
            else
                out << word << '\n';
        }
        break;
    }
    return Ok;
}

} // namespace cli
