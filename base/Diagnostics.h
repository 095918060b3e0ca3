#pragma once
// Diagnostics for programming and configuration faults. They never block: each one is logged to
// stderr and to the log file in the user's state folder (dossier.log) with its source unit and
// line, and recorded so that tests can read what was reported.
#include <QList>
#include <QString>

struct DiagnosticRecord {
    enum Kind { Message, Error, SwitchError, Info };
    Kind kind = Message;
    QString text;
    QString detail1;
    QString detail2;
    QString unit;     // source unit, e.g. "Pbrowse", "Mainfrm"
    int line = 0;
    long value = 0;   // the unhandled value of qv_switch_error
};

void qv_message(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line);
void qv_error(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line);
void qv_switch_error(long value, const char* unit, int line);

namespace suite::diagnostics {
QList<DiagnosticRecord> recorded();   // reported since the last clear (the newest 10,000)
void clearRecorded();
QString logFilePath();
void setEchoToStderr(bool on);        // on by default
// A line for the log about what the program did (a program started): recorded and written to
// the log file like a diagnostic, never echoed to stderr, since it reports no fault.
void logInfo(const QString& text, const QString& detail1, const QString& detail2, const char* unit, int line);
} // namespace suite::diagnostics
