/*
 * Reads format files made of sections with Key=Value lines into line formats and report sections,
 * and fills $(name) variables into text. Parsing takes two steps: readRaw splits the text into
 * sections and entries with their line numbers, then parseFormatFile checks the first section and
 * hands the others to parseLineFormat or parseReportSection. The first problem ends the parse and
 * is recorded with file and line. loadFormatFile keeps the results in a cache under one mutex and
 * turns to an embedded text when there is no usable file.
 */
#include "suite/report/ReportFormat.h"

#include "base/CodePage.h"
#include "base/Diagnostics.h"
#include "suite/runtime/Programs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <memory>

namespace suite::report {
namespace {
constexpr auto kUnit = "Report";

bool parseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && value >= 0;
}

// "20, *R, 15.5C" gives a column of 20 mm, one that takes the remaining width aligned right, and a
// centred one of 15.5 mm. An empty item or a width of 0 is refused.
bool parseColumns(const QString& text, QList<Column>& columns, QString& why)
{
    columns.clear();
    int rests = 0;
    for (QString part : text.split(',')) {
        part = part.trimmed();
        Column c;
        // Kept for the message, because the alignment letter is cut off below.
        const QString written = part;
        if (!part.isEmpty() && QStringLiteral("LCR").contains(part.back())) {
            c.align = part.back().toLatin1();
            part.chop(1);
        }
        if (part == "*") {
            c.rest = true;
            ++rests;
        } else if (!parseNumber(part, c.widthMm) || c.widthMm <= 0) {
            why = QStringLiteral("column \"%1\" is no width in mm, \"*\" or either with L, C or R").arg(written);
            return false;
        }
        columns.append(c);
    }
    // boxes() gives the whole remaining width to each "*" column, so two of them would run past
    // the page.
    if (rests > 1) {
        why = QStringLiteral("more than one column \"*\"");
        return false;
    }
    return true;
}

// "9", "10,fett", "fett,kursiv": size and style of a format's text.
bool parseFont(const QString& text, FontSpec& font, QString& why)
{
    for (QString part : text.split(',')) {
        part = part.trimmed().toLower();
        // Empty items are skipped, so an empty value is valid and changes nothing.
        if (part.isEmpty()) continue;
        if (part == "fett") font.bold = true;
        else if (part == "kursiv") font.italic = true;
        else if (!parseNumber(part, font.size) || font.size < 4 || font.size > 72) {
            why = QStringLiteral("font \"%1\" is no size (4..72), \"fett\" or \"kursiv\"").arg(part);
            return false;
        }
    }
    return true;
}

struct RawEntry {
    QString key, value;
    // Counted from 1, for the problem messages.
    int line = 0;
};
struct RawSection {
    QString name;
    int line = 0;
    QList<RawEntry> entries;
};

// Splits the text without judging names or values. An empty text gives no sections and still
// succeeds; parseFormatFile then refuses it.
bool readRaw(const QByteArray& bytes, const QString& file, QList<RawSection>& sections, QList<FormatProblem>& problems)
{
    const QString text = platform::decodeLegacyText(bytes).text;
    int lineNo = 0;
    for (QString line : text.split('\n')) {
        ++lineNo;
        // Also removes the carriage return that a CR LF line end leaves after the split.
        line = line.trimmed();
        // Only whole lines are comments; a ';' or '#' further on belongs to the value.
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || line.size() < 3) {
                problems.append({file, lineNo, QStringLiteral("a section line is \"[Name]\"")});
                return false;
            }
            sections.append({line.mid(1, line.size() - 2).trimmed(), lineNo, {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Refuses lines without '=' as well as those with nothing before it. Only the first '='
        // separates, so a value may contain more of them.
        if (eq <= 0) {
            problems.append({file, lineNo, QStringLiteral("\"%1\" is no \"Key=Value\"").arg(line)});
            return false;
        }
        if (sections.isEmpty()) {
            problems.append({file, lineNo, QStringLiteral("an entry before the first section")});
            return false;
        }
        sections.last().entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), lineNo});
    }
    return true;
}

// Keys are matched in any case, values such as "A4" or "quer" exactly as written. Keys that are
// not given leave the defaults of ReportSection in place.
bool parseReportSection(const RawSection& raw, const QString& file, ReportSection& s, QList<FormatProblem>& problems)
{
    s.name = raw.name;
    for (const RawEntry& e : raw.entries) {
        const QString key = e.key.toLower();
        QString why;
        if (key == "seite") {
            if (e.value != "A4" && e.value != "A3" && e.value != "A5" && e.value != "Letter")
                why = QStringLiteral("paper \"%1\" is none of A3, A4, A5, Letter").arg(e.value);
            s.paper = e.value;
        } else if (key == "lage") {
            if (e.value != "hoch" && e.value != "quer") why = QStringLiteral("\"Lage\" is \"hoch\" or \"quer\"");
            s.landscape = e.value == "quer";
        } else if (key == "raender") {
            const QStringList parts = e.value.split(',');
            if (parts.size() != 4) why = QStringLiteral("\"Raender\" needs four widths in mm");
            // Stops at the first bad margin, and does not start at all when the count was wrong,
            // so parts[i] stays within the list.
            for (int i = 0; why.isEmpty() && i < 4; ++i)
                if (!parseNumber(parts[i], s.marginsMm[i]) || s.marginsMm[i] > 60) why = QStringLiteral("margin \"%1\" is no width of 0..60 mm").arg(parts[i]);
        } else if (key == "schrift") {
            // The last comma separates the size: "Arial,9" is the family Arial at 9 points, and
            // "Arial" alone keeps the default size.
            const qsizetype comma = e.value.lastIndexOf(',');
            s.fontFamily = (comma < 0 ? e.value : e.value.left(comma)).trimmed();
            if (comma >= 0 && (!parseNumber(e.value.mid(comma + 1), s.fontSize) || s.fontSize < 4 || s.fontSize > 72))
                why = QStringLiteral("font size \"%1\" is not 4..72").arg(e.value.mid(comma + 1));
            if (s.fontFamily.isEmpty()) why = QStringLiteral("no font family");
        } else if (key == "kopf") {
            s.header = e.value;
        } else if (key == "fuss") {
            s.footer = e.value;
        } else {
            why = QStringLiteral("unknown key \"%1\" of a report section").arg(e.key);
        }
        if (!why.isEmpty()) {
            problems.append({file, e.line, why});
            return false;
        }
    }
    return true;
}

// Entries may come in any order, so what a kind needs is checked only after the loop, when "Art"
// is known. Problems of one entry name its line, those of the whole format the line of its
// section.
bool parseLineFormat(const RawSection& raw, const QString& file, LineFormat& f, QList<FormatProblem>& problems)
{
    f.name = raw.name.mid(7);   // after "Format\"
    QString art;
    // Sorted by number, so the order of the Text lines in the file does not matter.
    QMap<int, QString> texts;
    bool hasColumns = false, hasLabels = false;
    for (const RawEntry& e : raw.entries) {
        const QString key = e.key.toLower();
        QString why;
        if (key == "art") {
            art = e.value.toLower();
            if (art != "zeile" && art != "felder" && art != "text" && art != "titel")
                why = QStringLiteral("\"Art\" \"%1\" is none of Zeile, Felder, Text, Titel").arg(e.value);
        } else if (key == "spalten") {
            hasColumns = parseColumns(e.value, f.columns, why);
        } else if (key == "felder") {
            f.labels = e.value.split('|');
            hasLabels = true;
        } else if (key.startsWith("text") && key.size() > 4) {
            bool ok = false;
            const int n = key.mid(4).toInt(&ok);
            if (!ok || n < 1) why = QStringLiteral("\"%1\" is no text line Text1, Text2, ...").arg(e.key);
            texts.insert(n, e.value);
        } else if (key == "kopfzeile") {
            // Only "1" switches this on; any other value means off and is not reported.
            f.repeatHeader = e.value == "1";
        } else if (key == "linie") {
            f.rule = e.value == "1";
        } else if (key == "schrift") {
            parseFont(e.value, f.font, why);
        } else if (key == "abstand") {
            if (!parseNumber(e.value, f.spacingMm) || f.spacingMm > 50) why = QStringLiteral("\"Abstand\" is no space of 0..50 mm");
        } else {
            why = QStringLiteral("unknown key \"%1\" of a line format").arg(e.key);
        }
        if (!why.isEmpty()) {
            problems.append({file, e.line, why});
            return false;
        }
    }
    QString why;
    if (art.isEmpty()) why = QStringLiteral("format \"%1\" has no \"Art\"").arg(f.name);
    else if (art == "zeile") {
        f.kind = FormatKind::Row;
        if (!hasColumns) why = QStringLiteral("format \"%1\" of Art Zeile has no \"Spalten\"").arg(f.name);
    } else if (art == "felder") {
        f.kind = FormatKind::Fields;
        if (!hasLabels) why = QStringLiteral("format \"%1\" of Art Felder has no \"Felder\"").arg(f.name);
    } else if (art == "text") {
        f.kind = FormatKind::Text;
        // The numbers have to run from 1 without a gap: Text1 and Text3 give the message that
        // Text2 is missing. No text lines at all is allowed.
        int expected = 1;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it, ++expected) {
            if (it.key() != expected) {
                why = QStringLiteral("format \"%1\" lacks Text%2").arg(f.name).arg(expected);
                break;
            }
            f.texts.append(it.value());
        }
    } else {
        // Only "titel" is left here, since the loop has refused any other value.
        f.kind = FormatKind::Title;
    }
    if (!why.isEmpty()) {
        problems.append({file, raw.line, why});
        return false;
    }
    return true;
}

// Owns the parsed files; callers get plain pointers into it. A null entry under a path marks a
// file that was refused, so it is not parsed and reported again until it changes.
struct Cache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<FormatFile>> files;   // by path ("" + name for the defaults)
    // Has entries only for files on disk; the embedded defaults cannot change and need none.
    QHash<QString, qint64> stamps;
};
Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

// The pointer leads into this object's own table, so it is valid only as long as the FormatFile
// exists and its formats are not changed.
const LineFormat* FormatFile::format(const QString& name) const
{
    auto it = formats.constFind(name);
    return it == formats.constEnd() ? nullptr : &it.value();
}

// When it returns false, out may already hold some of the sections, so the caller has to discard
// it.
bool parseFormatFile(const QByteArray& text, const QString& file, FormatFile& out, QList<FormatProblem>& problems)
{
    QList<RawSection> raw;
    if (!readRaw(text, file, raw, problems)) return false;
    // The section name has to match exactly, the key in any case. Other entries of this first
    // section are ignored.
    if (raw.isEmpty() || raw.first().name != "Dossier"
        || !std::any_of(raw.first().entries.begin(), raw.first().entries.end(),
                        [](const RawEntry& e) { return e.key.compare("Format", Qt::CaseInsensitive) == 0 && e.value == "1"; })) {
        problems.append({file, raw.isEmpty() ? 1 : raw.first().line,
                         QStringLiteral("not a format file of this program (its first section is not [Dossier] with Format=1)")});
        return false;
    }
    out.formats.clear();
    out.sections.clear();
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const RawSection& r = raw[i];
        // Any section without this prefix is read as a report section.
        if (r.name.startsWith("Format\\")) {
            LineFormat f;
            if (!parseLineFormat(r, file, f, problems)) return false;
            if (out.formats.contains(f.name)) {
                problems.append({file, r.line, QStringLiteral("format \"%1\" twice").arg(f.name)});
                return false;
            }
            out.formats.insert(f.name, f);
        } else {
            ReportSection s;
            if (!parseReportSection(r, file, s, problems)) return false;
            out.sections.insert(s.name, s);
        }
    }
    return true;
}

const FormatFile* loadFormatFile(const QString& name)
{
    QString path;
    qv_suche_datei("RadezozAzuvuzi", "start", name, path);
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // Combines the time of change with the size, so that a change in either one normally gives
        // a new stamp.
        const qint64 stamp = info.lastModified().toMSecsSinceEpoch() ^ (info.size() << 20);
        auto it = c.files.constFind(path);
        // The same stamp with a null entry falls through to the embedded default without another
        // message.
        if (it != c.files.constEnd() && c.stamps.value(path) == stamp) {
            if (it.value()) return it.value().get();
        } else {
            QFile f(path);
            auto file = std::make_shared<FormatFile>();
            QList<FormatProblem> problems;
            if (f.open(QIODevice::ReadOnly) && parseFormatFile(f.readAll(), path, *file, problems)) {
                // Stays empty for an embedded default, so diagnostics then show the name instead.
                file->path = path;
                file->name = name;
                c.files.insert(path, file);
                c.stamps.insert(path, stamp);
                return file.get();
            }
            for (const FormatProblem& p : problems)
                qv_message("Format file not used, the embedded default stands in", p.toString(), QString(), kUnit, __LINE__);
            if (problems.isEmpty())
                qv_message("Format file not readable, the embedded default stands in", path, QString(), kUnit, __LINE__);
            c.files.insert(path, nullptr);
            c.stamps.insert(path, stamp);
        }
    }
    // The line break in front keeps these keys apart from the paths in the same table.
    const QString key = "\n" + name;
    auto it = c.files.constFind(key);
    if (it != c.files.constEnd()) return it.value().get();
    const QByteArray text = embeddedReportFile(name);
    // Neither an embedded text nor a usable file: null tells the caller that the format file was
    // not found.
    if (text.isEmpty()) return nullptr;
    auto file = std::make_shared<FormatFile>();
    QList<FormatProblem> problems;
    if (!parseFormatFile(text, "(embedded) " + name, *file, problems)) {
        // Not stored in the cache, so a broken default is reported on each call.
        for (const FormatProblem& p : problems) qv_error("Embedded format file", p.toString(), QString(), kUnit, __LINE__);
        return nullptr;
    }
    file->name = name;
    c.files.insert(key, file);
    return file.get();
}

// With Seite = 2 and Seiten = 5, "$(Seite) / $(Seiten)" becomes "2 / 5". The text is gone through
// once, so a variable within a value is not expanded in turn.
QString expandVariables(const QString& text, const QMap<QString, QString>& variables)
{
    static const QRegularExpression re(QStringLiteral("\\$\\(([^()$]*)\\)"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        auto v = variables.constFind(m.captured(1));
        // An unknown name stays in the text as written, with its "$(" and ")".
        out += v == variables.constEnd() ? m.captured(0) : v.value();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

} // namespace suite::report
