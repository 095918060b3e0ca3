/*
 * Turns a command template into a working folder, an argument list and a display line, or into a
 * refusal with a reason. ExpandCommandLine cuts the template at "*", splits the command part into
 * tokens and passes the folder and each token through one Expander. The Expander writes refusals
 * straight into the shared result, so its caller has to test refused() after each expansion before
 * using the text. File checks and qv.ini lookups go through the callbacks of the context, which
 * SectionContext fills with real ones.
 */
#include "fem/FemCommandLine.h"

#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
constexpr char kUnit[] = "femview";

// The quoted flag decides what happens to an argument that expands to nothing: a quoted one stays
// as an empty argument, an unquoted one is dropped.
struct Token {
    QString text;
    bool quoted = false;
};

// The template's own arguments, split by the Windows command line's rules; each remembers whether
// it was quoted.
QList<Token> tokenize(const QString& line)
{
    // Runs parallel to the texts; value(i) yields false should the list be shorter.
    QList<bool> quoted;
    const QStringList texts = suite::splitCommandLine(line, &quoted);
    QList<Token> out;
    for (qsizetype i = 0; i < texts.size(); ++i) out.append({texts[i], quoted.value(i)});
    return out;
}

// Even indexes hold "exe" values and odd ones "start" values, two per program. The key table in
// the Expander constructor, kMacros, sectionOf and keyOf all depend on this layout and must change
// together.
struct ProgramPaths {
    // $LEXE $LSTART $NEXE $NSTART $DSEXE $DSSTART, in that order.
    QString values[6];
};

struct Macro {
    const char* name;
    int path;       // index into ProgramPaths, -1 for the others
    bool search;    // a following "/" or "\" looks the file up in the value's folders
};

// In the order in which they are matched.
const Macro kMacros[] = {
    {"$POS", -1, false},   {"$DIR", -1, false},    {"$GR", -1, false},     {"$PR", -1, false},
    {"$BG", -1, false},    {"$LEXE", 0, true},     {"$LSTART", 1, false},  {"$NEXE", 2, true},
    {"$NSTART", 3, false}, {"$DSEXE", 4, true},    {"$DSSTART", 5, false}, {"$QV", -1, true},
};

// Serves one command line. It keeps references to the context and the result, so both must outlive
// it, and the first refusal stays in force for all later calls.
class Expander {
public:
    Expander(const fem::CommandContext& context, fem::ExpandedCommand& result) : m_ctx(context), m_result(result)
    {
        static const char* const keys[6][2] = {{"Lumen", "exe"},          {"Lumen", "start"},
                                               {"Nodalis", "exe"},        {"Nodalis", "start"},
                                               {"RadezozAzuvuzi", "exe"}, {"RadezozAzuvuzi", "start"}};
        for (int i = 0; i < 6; ++i) {
            const std::optional<QString> v = m_ctx.qvValue ? m_ctx.qvValue(keys[i][0], keys[i][1]) : std::nullopt;
            // A missing key is only reported here, because the template may not use that program
            // at all. The refusal comes later, when a macro needs the empty value for a folder
            // search.
            if (!v) qv_message("Failed to read qv.ini : ", keys[i][0], keys[i][1], kUnit, __LINE__);
            m_paths.values[i] = v.value_or(QString()).trimmed();
        }
    }

    // The refusal text doubles as the flag, so a refusal must never carry an empty text; refuse()
    // therefore fills in a default.
    bool refused() const { return !m_result.refusal.isEmpty(); }

    // The text with its macros replaced; the values are never scanned again.
    QString expand(const QString& raw)
    {
        QString out;
        const qsizetype n = raw.size();
        // A refusal ends the loop and leaves a partial text in the return value, which the caller
        // must discard.
        for (qsizetype i = 0; i < n && !refused();) {
            if (raw[i] != '$') {
                out += raw[i++];
                continue;
            }
            const QStringView rest = QStringView(raw).mid(i);
            const Macro* macro = nullptr;
            // The first name that is a prefix of the rest wins, and no word end is required:
            // "$GRx" gives the group followed by "x".
            for (const Macro& m : kMacros)
                if (rest.startsWith(QLatin1String(m.name))) {
                    macro = &m;
                    break;
                }
            if (!macro) {
                qv_message("Uncknown macro : ", rest.toString(), QString(), kUnit, __LINE__);
                ++i;   // the "$" goes, the rest is copied
                continue;
            }
            // Index just past the macro name; readQv moves it on past the bracketed part.
            qsizetype next = i + qsizetype(qstrlen(macro->name));
            QString value;
            bool found = true;
            if (macro->path >= 0) {
                value = m_paths.values[macro->path];
            } else if (qstrcmp(macro->name, "$QV") == 0) {
                if (!readQv(raw, next, value)) {
                    // A missing key has refused the command, while a syntax error is only
                    // reported: the "$QV" is dropped and the text after it is copied, so "$QV[a]"
                    // gives "[a]".
                    if (refused()) break;
                    i = next;
                    continue;
                }
            } else {
                value = simpleValue(macro->name);
                found = true;
            }
            Q_UNUSED(found);
            // Folder search: the file name after the separator runs to the end of the argument.
            if (macro->search && next < n && (raw[next] == '/' || raw[next] == '\\')) {
                // The tail is taken raw, so macros inside it are not replaced. With the value
                // "/a;/b" and "fem-demo" present only in /b, "$LEXE/fem-demo" becomes
                // "/b/fem-demo".
                QString tail = raw.mid(next);
                tail.replace('\\', '/');
                if (value.isEmpty()) {
                    // Names the qv.ini entry that has no value; index 2, for example, gives
                    // "Nodalis" and "exe".
                    refuse(8, {macro->path >= 0 ? sectionOf(macro->path) : m_qvSection,
                               macro->path >= 0 ? keyOf(macro->path) : m_qvKey});
                    break;
                }
                out += searchFolder(value, tail.mid(1)) + tail;
                break;
            }
            // Only the program values are resolved against the suite root here; a $QV value
            // without a following separator is inserted as it stands.
            if (macro->path >= 0) value = fromRoot(value);
            out += value;
            i = next;
        }
        return out;
    }

    void refuse(int message, const QStringList& args, const QString& why = QString())
    {
        // Keeps the first reason, so a later failure can't replace the message and arguments that
        // belong to it.
        if (refused()) return;
        m_result.message = message;
        m_result.messageArgs = args;
        m_result.refusal = why.isEmpty() ? QCoreApplication::translate("FemCommandLine", "Секция \"%1\" или запись \"%2\" в qv.ini не найдены").arg(
                                               args.value(0), args.value(1))
                                         : why;
    }

private:
    static QString sectionOf(int path) { return path < 2 ? "Lumen" : path < 4 ? "Nodalis" : "RadezozAzuvuzi"; }
    static QString keyOf(int path) { return path % 2 == 0 ? "exe" : "start"; }

    // Whatever isn't compared by name falls through to the sub-folder of $BG. A new kMacros entry
    // with path -1 needs its own line here.
    QString simpleValue(const char* name) const
    {
        const QLatin1String m(name);
        if (m == QLatin1String("$POS")) return m_ctx.model;
        if (m == QLatin1String("$DIR")) return m_ctx.sectionFolder;
        if (m == QLatin1String("$GR")) return m_ctx.group;
        if (m == QLatin1String("$PR")) return m_ctx.project;
        return m_ctx.subFolder;
    }

    // $QV(section.key): next is right after "$QV"; on success it is moved after ")".
    bool readQv(const QString& raw, qsizetype& next, QString& value)
    {
        const QString after = raw.mid(next);
        if (!after.startsWith('(')) {
            qv_message("Wrong $QV syntax, '(' expected: ", after, QString(), kUnit, __LINE__);
            return false;
        }
        // For "(Lumen.exe)/x" the dot is at 6 and the closing bracket at 10, giving "Lumen" and
        // "exe". The first dot separates, so a key may contain further dots but a section may not.
        const qsizetype dot = after.indexOf('.', 1);
        const qsizetype close = after.indexOf(')', 1);
        if (dot < 0 || (close >= 0 && close < dot)) {
            qv_message("Wrong $QV syntax, '.' expected: ", after, QString(), kUnit, __LINE__);
            return false;
        }
        const qsizetype end = after.indexOf(')', dot + 1);
        if (end < 0) {
            qv_message("Wrong $QV syntax, ')' expected: ", after, QString(), kUnit, __LINE__);
            return false;
        }
        // Kept in members because expand() needs both names for its refusal when the value turns
        // out to be empty.
        m_qvSection = after.mid(1, dot - 1).trimmed();
        m_qvKey = after.mid(dot + 1, end - dot - 1).trimmed();
        const std::optional<QString> v = m_ctx.qvValue ? m_ctx.qvValue(m_qvSection, m_qvKey) : std::nullopt;
        if (!v) {
            refuse(8, {m_qvSection, m_qvKey});
            return false;
        }
        value = v->trimmed();
        // Relative to the text after "$QV": with the bracket at 10, next moves by 11 and lands on
        // the "/" that starts a folder search.
        next += end + 1;
        return true;
    }

    QString fromRoot(const QString& folder) const
    {
        // A list with ";" is returned whole, since prefixing the root would change its first
        // folder only. A single relative "bin" becomes the "bin" folder below the suite root.
        if (folder.isEmpty() || folder.contains(';') || QDir::isAbsolutePath(folder)) return folder;
        return QDir::cleanPath(m_ctx.suiteRoot + '/' + folder);
    }

    // The first folder of the list that holds file; the first folder when none does.
    QString searchFolder(const QString& list, const QString& file) const
    {
        QString first;
        for (const QString& part : list.split(';')) {
            const QString folder = part.trimmed();
            // Skips the gaps in lists such as "a;;b", which would otherwise stand for the suite
            // root itself.
            if (folder.isEmpty()) continue;
            QString path = QDir::isAbsolutePath(folder) ? folder : m_ctx.suiteRoot + '/' + folder;
            path = QDir::cleanPath(path);
            if (first.isEmpty()) first = path;
            if (m_ctx.exists && m_ctx.exists(path + '/' + file)) return path;
        }
        return first;
    }

    const fem::CommandContext& m_ctx;
    fem::ExpandedCommand& m_result;
    ProgramPaths m_paths;
    QString m_qvSection;
    QString m_qvKey;
};
} // namespace

namespace fem {

// Serves the readable line only; argv keeps the unquoted text. An empty argument is shown as a
// pair of quotes so that it stays visible.
QString quotedArgument(const QString& argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\]"))))
        return argument;
    QString quoted = argument;
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. a"b is shown as "a\"b".
    quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + quoted + '"';
}

ExpandedCommand ExpandCommandLine(const QString& commandTemplate, const CommandContext& context)
{
    ExpandedCommand result;
    // Checked before any splitting or lookup, so an oversized template costs no further work.
    if (commandTemplate.size() > kMaxTemplateChars) {
        qv_message("Command line too long:", QString::number(commandTemplate.size()), QString(), kUnit, __LINE__);
        result.refusal = QStringLiteral("command line longer than 32 KiB");
        return result;
    }
    // The working folder before the first "*", the command up to the next one; empty parts do
    // not count, and a line that starts with "*" names no folder.
    QString folderText;
    QString commandText = commandTemplate;
    if (commandTemplate.contains('*')) {
        QStringList parts;
        // "a*b*c" gives folder "a" and command "b", and "c" is ignored. "*b" and "b*" both give
        // the command "b" without a folder.
        for (const QString& p : commandTemplate.split('*'))
            if (!p.trimmed().isEmpty()) parts.append(p.trimmed());
        const bool leadingStar = commandTemplate.trimmed().startsWith('*');
        if (parts.isEmpty()) {
            commandText.clear();
        } else if (leadingStar || parts.size() == 1) {
            commandText = parts.first();
        } else {
            folderText = parts[0];
            commandText = parts[1];
        }
    }

    Expander expander(context, result);
    // The folder is expanded as one text and never split into tokens, so blanks in it need no
    // quotes.
    QString folder = expander.expand(folderText).trimmed();
    if (expander.refused()) return result;
    for (const Token& token : tokenize(commandText)) {
        const QString argument = expander.expand(token.text);
        if (expander.refused()) return result;
        // With no current model, an unquoted $POS vanishes from the argument list, while "$POS" in
        // quotes passes an empty argument.
        if (argument.isEmpty() && !token.quoted) continue;
        result.argv.append(argument);
    }
    // The first argument is the program, so a quoted but empty one is refused as well.
    if (result.argv.isEmpty() || result.argv.first().isEmpty()) {
        result.refusal = QStringLiteral("empty command line");
        result.argv.clear();
        return result;
    }
    QStringList shown;
    for (const QString& a : result.argv) shown.append(quotedArgument(a));
    result.display = shown.join(' ');

    // An empty folder or "." leaves workingFolder empty.
    if (!folder.isEmpty() && folder != QLatin1String(".")) {
        if (QDir::isRelativePath(folder)) folder = context.currentFolder + '/' + folder;
        folder = QDir::cleanPath(folder);
        // Without an isFolder callback, a named folder is refused. argv and display are already
        // filled at this point, so callers must go by the refusal and not by a non-empty argv.
        if (!context.isFolder || !context.isFolder(folder)) {
            qv_message("Working folder not found:", folder, result.argv.first(), kUnit, __LINE__);
            result.message = 5;
            result.messageArgs = {result.argv.first()};
            result.refusal = QStringLiteral("working folder %1 not found").arg(folder);
            return result;
        }
        result.workingFolder = folder;
    }
    return result;
}

CommandContext SectionContext(const QString& model, const QString& sectionFolder, const QString& group,
                              const QString& project, const QString& subFolder)
{
    CommandContext c;
    c.model = model;
    c.sectionFolder = sectionFolder;
    c.group = group;
    c.project = project;
    c.subFolder = subFolder;
    c.suiteRoot = suite::suiteRoot();
    // Taken once, when the context is made; a later change of the process's folder doesn't reach
    // this context.
    c.currentFolder = QDir::currentPath();
    const QString qv = suite::qvIniPath();
    // Captures the path by value because the callback outlives this function. The file is asked at
    // each lookup, and any non-zero result counts as a missing key.
    c.qvValue = [qv](const QString& section, const QString& key) -> std::optional<QString> {
        QString value;
        if (ini_read_string(qv, section, key, value) != 0) return std::nullopt;
        return value;
    };
    c.exists = [](const QString& path) { return QFileInfo::exists(path); };
    c.isFolder = [](const QString& path) { return QFileInfo(path).isDir(); };
    return c;
}

} // namespace fem
