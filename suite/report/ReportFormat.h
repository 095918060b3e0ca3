#pragma once
// Format files of the report library ("ds.cfg", "vt80.cfg"): the page set-up of each report
// section and the line formats that a report names while it prints. The syntax is the suite's INI
// syntax; a file is ours only when its first section is "[Dossier]" with "Format=1" (a file of
// another installation is not read: the embedded default of the same name stands in for it).
// docs/reports.md describes the keys.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace suite::report {

enum class FormatKind { Row, Fields, Text, Title };

struct Column {
    double widthMm = 0;    // 0 with `rest`: the width left over by the fixed columns
    bool rest = false;
    char align = 'L';      // L, C or R
};

struct FontSpec {
    double size = 0;       // points; 0: the report's size
    bool bold = false;
    bool italic = false;
};

struct LineFormat {
    QString name;
    FormatKind kind = FormatKind::Row;
    QList<Column> columns;      // Row, and Text lines split into cells with "|"
    QStringList labels;         // Fields
    QStringList texts;          // Text
    bool repeatHeader = false;  // Text: printed again after each page break until the next Text format
    bool rule = false;          // a line under the format's rows (Text: under its texts)
    FontSpec font;
    double spacingMm = 0;       // space above each row
};

struct ReportSection {
    QString name;
    QString paper = QStringLiteral("A4");
    bool landscape = false;
    double marginsMm[4] = {20, 15, 15, 15};   // left, top, right, bottom
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    QString header;   // "left|centre|right" with $(Variable)
    QString footer;
};

struct FormatFile {
    QString path;          // the file read; empty for the embedded default
    QString name;          // "ds.cfg"
    QMap<QString, ReportSection> sections;   // by name, exact
    QMap<QString, LineFormat> formats;       // by name, exact
    const LineFormat* format(const QString& name) const;
};

// A problem of a format file: "file:line: text".
struct FormatProblem {
    QString file;
    int line = 0;
    QString text;
    QString toString() const { return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text); }
};

// Parses a format file's text. False when it is not ours or has an error (the problems name the
// line); `file` names it in the problems.
bool parseFormatFile(const QByteArray& text, const QString& file, FormatFile& out, QList<FormatProblem>& problems);

// The format file a report uses: `name` looked up in qv.ini [RadezozAzuvuzi] start; a file that is
// missing, not ours or in error gives the embedded default (with a diagnostic naming the file).
// Null only when there is no embedded default of that name either.
const FormatFile* loadFormatFile(const QString& name);
// The embedded default text of a format or output file ("ds.cfg", "vt80.cfg", "ausgabe.cfg",
// "kopf.ini"); empty when there is none.
QByteArray embeddedReportFile(const QString& name);

// Applies a text's $(Name) variables; unknown names stay as written.
QString expandVariables(const QString& text, const QMap<QString, QString>& variables);

} // namespace suite::report
