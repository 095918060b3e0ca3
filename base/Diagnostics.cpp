/*
 * Turns each report into a record, keeps it in a bounded list in memory, appends it as one line to
 * the log file and, for faults, echoes it to stderr. The public reporting functions build their
 * record with makeRecord and pass it to report, which does the storing, echoing and logging under
 * one mutex, so that list and log keep the same order across threads. The echo switch is atomic
 * and can be changed without that mutex.
 */
#include "base/Diagnostics.h"

#include "base/UserFolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace {

// A long-running program must not grow without bound when something reports in a loop: the
// recorder keeps the newest reports only.
constexpr qsizetype kMaxRecorded = 10000;
constexpr qint64 kMaxLogBytes = 1024 * 1024;

struct DiagnosticsState {
    QMutex mutex;
    QList<DiagnosticRecord> records;
    std::atomic<bool> echo{true};
};

DiagnosticsState& state()
{
    // Built on first use, so a report made while other static objects are still being constructed
    // finds a ready state.
    static DiagnosticsState s;
    return s;
}

const char* kindName(DiagnosticRecord::Kind kind)
{
    switch (kind) {
    case DiagnosticRecord::Message: return "MESSAGE";
    case DiagnosticRecord::Error: return "ERROR";
    case DiagnosticRecord::SwitchError: return "SWITCH";
    case DiagnosticRecord::Info: return "INFO";
    }
    return "?";
}

// One report is one line: control characters in the texts (a folder name with a line break) are
// escaped so that a text can never forge a line of its own.
QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped too, so that a typed "\n" in a text stays distinct from a real
        // line break in the log.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        else out += c;
    }
    return out;
}

QString formatLine(const DiagnosticRecord& r)
{
    QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + ' ' + kindName(r.kind) + ' ';
    if (r.kind == DiagnosticRecord::SwitchError) {
        line += r.text + ' ' + QString::number(r.value);
    } else {
        line += oneLine(r.text);
        if (!r.detail1.isEmpty()) line += " | " + oneLine(r.detail1);
        if (!r.detail2.isEmpty()) line += " | " + oneLine(r.detail2);
    }
    line += QStringLiteral(" (%1:%2)").arg(oneLine(r.unit)).arg(r.line);
    return line;
}

// Called with the mutex held. The log stays bounded: above the limit the file moves to
// dossier.log.1 (replacing the older one) and a new file starts.
void appendToLog(const QByteArray& line)
{
    const QString path = suite::diagnostics::logFilePath();
    const QFileInfo info(path);
    // The size is checked with the new line included: a log of 1048500 bytes and a line of 100
    // would make 1048600, above 1048576, so the file moves first.
    if (info.exists() && info.size() + line.size() > kMaxLogBytes) {
        const QString old = path + ".1";
        // QFile::rename does not overwrite an existing file, so the older log has to go first.
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile file(path);
    // A log that cannot be opened is passed over silently. Calling report from here would lock the
    // same non-recursive mutex again and hang.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(line);
}

void report(DiagnosticRecord record)
{
    // Formatted before the lock to keep the locked part short, and before the record is moved into
    // the list. Lines from two threads may therefore carry time stamps slightly out of order.
    const QByteArray line = formatLine(record).toUtf8() + '\n';
    DiagnosticsState& s = state();
    QMutexLocker lock(&s.mutex);
    const bool echo = s.echo.load() && record.kind != DiagnosticRecord::Info;
    if (s.records.size() >= kMaxRecorded) s.records.removeFirst();
    s.records.append(std::move(record));
    if (echo) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    appendToLog(line);
}

DiagnosticRecord makeRecord(DiagnosticRecord::Kind kind, const QString& text, const QString& detail1,
                            const QString& detail2, const char* unit, int line)
{
    DiagnosticRecord r;
    r.kind = kind;
    r.text = text;
    r.detail1 = detail1;
    r.detail2 = detail2;
    r.unit = unit ? QString::fromUtf8(unit) : QString();
    r.line = line;
    return r;
}

} // namespace

void qv_message(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line)
{
    report(makeRecord(DiagnosticRecord::Message, text, detail1, detail2, unit, line));
}

void qv_error(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line)
{
    report(makeRecord(DiagnosticRecord::Error, text, detail1, detail2, unit, line));
}

void qv_switch_error(long value, const char* unit, int line)
{
    DiagnosticRecord r = makeRecord(DiagnosticRecord::SwitchError, QStringLiteral("Unhandled switch value"),
                                    QString(), QString(), unit, line);
    r.value = value;
    report(std::move(r));
}

namespace suite::diagnostics {

QList<DiagnosticRecord> recorded()
{
    DiagnosticsState& s = state();
    QMutexLocker lock(&s.mutex);
    // The caller gets its own list, so it can go through it without the lock while other threads
    // report.
    return s.records;
}

void clearRecorded()
{
    DiagnosticsState& s = state();
    QMutexLocker lock(&s.mutex);
    s.records.clear();
}

QString logFilePath() { return suite::userStateFolder() + "/dossier.log"; }

void setEchoToStderr(bool on) { state().echo.store(on); }

void logInfo(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line)
{
    report(makeRecord(DiagnosticRecord::Info, text, detail1, detail2, unit, line));
}

} // namespace suite::diagnostics
