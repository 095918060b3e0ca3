/*
 * Collects what a caller prints as a flat list of rows and turns that list into pages when the
 * stream is closed. makeDocumentStream finds the format file and the report section; setFormat,
 * printString and the table tokens then append rows that refer to formats and table layouts by
 * index. Nothing is measured before close(), which opens a PDF or printer device and sends a
 * Painter over the rows twice, first to count the pages and then to draw them. Position, pending
 * breaks and headers to repeat are state of the Painter, so the rows stay unchanged between the
 * passes.
 */
#include "suite/report/ReportDocument.h"

#include "base/Diagnostics.h"
#include "suite/report/ReportFormat.h"
#include "suite/runtime/Clock.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/IniFile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <atomic>
#include <map>
#include <vector>

namespace suite::report {
namespace {
constexpr auto kUnit = "Protokoll";
// Taken off the right side of a cell only; text that is aligned left starts exactly on the
// column's edge.
constexpr double kCellPadMm = 1.5;
// Width of the label part of a Field row; the value gets the rest of the body, for example 135 mm
// of 180.
constexpr double kFieldLabelMm = 45;
constexpr int kDpi = 300;

struct Row {
    // Break and the three Table kinds take no space: the Painter only notes them and goes on.
    // Texts with format -1 is a horizontal rule. The rows between TableStart and TableBody are the
    // table head that is repeated after a page overflow.
    enum Kind : quint8 { Cells, Texts, Heading, Field, Break, TableStart, TableBody, TableEnd };
    Kind kind = Cells;
    qint32 format = -1;    // index into the stream's formats; -1: none
    qint32 columns = -1;   // index into the markup layouts; -1: the format's columns
    // Cells: one entry per column. Field: the label, then the value, which may hold line breaks.
    // Heading: one entry. Texts: empty, because its lines come from the format.
    QStringList cells;
    bool first = false;   // Field: the first field of its form (the format's space goes above it)
};

// "@tbl_begin NAME, SIZE, WIDTH@" and the other tokens, only as a whole printed string.
const QRegularExpression& markupPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(@tbl_(begin|format|line|body|end)[^@\\n]*@\\s*)+$"));
    return re;
}

// A column layout " PL<> 10 PL<> 30 PL<> " in units of the table's width: each PL/PC/PR starts a
// column at the last number before it (0 first).
QList<Column> parseLayout(const QString& layout, double totalUnits)
{
    // With 50 units in all, " PL<> 10 PL<> 30 PL<> " gives the starts 0, 10 and 30 and so the
    // widths 10, 20 and 20. A number only moves the start of the next column; a number after the
    // last P token has no effect.
    QList<Column> cols;
    QList<double> starts;
    QList<char> aligns;
    double at = 0;
    static const QRegularExpression tok(QStringLiteral("(P[LCR])<>|(\\d+(?:\\.\\d+)?)"));
    for (auto it = tok.globalMatch(layout); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            starts.append(at);
            aligns.append(m.captured(1).at(1).toLatin1());
        } else {
            at = m.captured(2).toDouble();
        }
    }
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // A column ends where the next one starts, and the last one at the table's full width; a
        // start beyond that end gives width 0 instead of a negative one.
        const double end = i + 1 < starts.size() ? starts[i + 1] : totalUnits;
        Column c;
        c.widthMm = std::max(0.0, end - starts[i]);   // units here; scaled at layout
        c.align = aligns[i];
        cols.append(c);
    }
    return cols;
}

// While m_rowOpen is set, the last entry of m_rows is the row that addCell is filling. Code that
// changes the format or layout, or appends another kind of row, has to call endRow first, or the
// next cell lands in the wrong row.
class DocumentStream final : public ReportStream {
public:
    DocumentStream(const StreamRequest& r, const FormatFile* file, const ReportSection* section)
        : m_request(r), m_file(file), m_section(*section)
    {
        // Set first, so a later setVariable with the same name replaces it.
        m_vars.insert("Datum", clock_date(std::time(nullptr), 2));
    }

    StreamRequest& request() override { return m_request; }
    const StreamResult& result() const override { return m_result; }

    bool setFormat(const QString& name, const QString& layout) override
    {
        // A row with fewer cells than columns ends here; its remaining columns stay blank.
        endRow();
        m_fieldIndex = 0;
        // A layout holds until the next format: prints without one are lines of their own.
        m_layout = -1;
        if (!layout.isNull() && m_inTable) {
            // The same layout text as last time reuses the parsed entry, so a table that sets its
            // layout for each line does not add one per line. Only the last text is compared: the
            // layouts A, B, A make three entries.
            if (m_layouts.isEmpty() || m_layoutTexts.last() != layout) {
                m_layouts.append(parseLayout(layout, m_tableUnits));
                m_layoutTexts.append(layout);
            }
            m_layout = int(m_layouts.size() - 1);
        }
        // A null name means printing without a format: text goes into the table layout if one is
        // set, otherwise onto lines of its own.
        if (name.isNull()) {
            m_format = -1;
            return true;
        }
        const LineFormat* f = m_file->format(name);
        // On an unknown name the previous format stays in force, while the open row, the field
        // counter and the layout have already been reset.
        if (!f) {
            qv_message("Format not found", name, m_file->path.isEmpty() ? m_file->name : m_file->path, kUnit, __LINE__);
            return false;
        }
        m_format = indexOf(f);
        return true;
    }

    bool printString(const QString& textIn) override
    {
        // Null becomes an empty string, so it still takes up a cell or a line.
        const QString text = textIn.isNull() ? QString("") : textIn;
        // The cheap search for '@' comes first, so ordinary text does not go through the pattern.
        if (text.contains('@') && markupPattern().match(text).hasMatch()) return markup(text);
        const LineFormat* f = m_format >= 0 ? m_formats[m_format] : nullptr;
        if (!f) {
            if (m_inTable && m_layout >= 0) return addCell(text, int(m_layouts[m_layout].size()));
            // Each line becomes a row with neither format nor layout, which boxes() gives one
            // column over the whole body.
            for (const QString& line : text.split('\n')) m_rows.push_back({Row::Cells, -1, -1, {line}});
            return true;
        }
        switch (f->kind) {
        case FormatKind::Row: return addCell(text, int(f->columns.size()));
        case FormatKind::Fields:
            // Labels go by position: the third print under this format gets the third label.
            // Prints beyond the list get an empty label, since value() returns an empty string
            // there.
            m_rows.push_back({Row::Field, m_format, -1, {f->labels.value(m_fieldIndex), text}, m_fieldIndex == 0});
            ++m_fieldIndex;
            return true;
        // The printed string is not used here; the print only triggers the text lines stored in
        // the format.
        case FormatKind::Text: m_rows.push_back({Row::Texts, m_format, -1, {}}); return true;
        case FormatKind::Title: m_rows.push_back({Row::Heading, m_format, -1, {oneLine(text)}}); return true;
        }
        return false;
    }

    void setVariable(const QString& name, const QString& value) override { m_vars.insert(name, value); }
    void setCopies(int copies) override { m_copies = std::max(1, copies); }
    void lineFeed() override { endRow(); }
    void formFeed() override
    {
        endRow();
        m_rows.push_back({Row::Break, -1, -1, {}});
    }

    bool close(int copies, QString& firstPage) override;

private:
    static QString oneLine(const QString& text)
    {
        if (!text.contains('\n') && !text.contains('\r') && !text.contains('\t')) return text;
        QString out = text;
        for (QChar& c : out)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        return out;
    }
    // Gives each format one index at its first use, found by comparing addresses. That works
    // because FormatFile::format returns the same pointer for the same name.
    int indexOf(const LineFormat* f)
    {
        for (int i = 0; i < int(m_formats.size()); ++i)
            if (m_formats[i] == f) return i;
        m_formats.push_back(f);
        return int(m_formats.size() - 1);
    }
    // Opens a row at the first cell and closes it once cellCount cells are in, so with four
    // columns the fifth cell starts the next row.
    bool addCell(const QString& text, int cellCount)
    {
        if (!m_rowOpen) {
            // The table layout is stored only when no named format is set; the columns of a named
            // format take precedence over it.
            m_rows.push_back({Row::Cells, m_format, m_inTable && m_format < 0 ? m_layout : -1, {}});
            m_rows.back().cells.reserve(cellCount);
            m_rowOpen = true;
        }
        m_rows.back().cells.append(oneLine(text));
        if (m_rows.back().cells.size() >= cellCount) m_rowOpen = false;
        return true;
    }
    void endRow() { m_rowOpen = false; }
    // Runs through the tokens of one string in order, so a single print can start a table, choose
    // its cell format and draw a rule.
    bool markup(const QString& text)
    {
        endRow();
        static const QRegularExpression tok(QStringLiteral("@tbl_(begin|format|line|body|end)([^@\\n]*)@"));
        for (auto it = tok.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString what = m.captured(1);
            const QString args = m.captured(2).trimmed();
            if (what == "begin") {
                const QStringList parts = args.split(',');
                // The third argument is the table's width: "@tbl_begin T, 9, 50@" gives 50 units.
                // If it is missing, not a number or not positive, the width becomes 1, so
                // parseLayout has a positive total to work with.
                m_tableUnits = parts.size() >= 3 ? parts[2].trimmed().toDouble() : 0;
                if (m_tableUnits <= 0) m_tableUnits = 1;
                m_inTable = true;
                m_layout = -1;
                m_layouts.append(QList<Column>());   // a new table measures its layouts anew
                m_layoutTexts.append(QStringLiteral("\n"));
                m_rows.push_back({Row::TableStart, -1, -1, {}});
            } else if (what == "format") {
                const LineFormat* f = m_file->format(args);
                // An unknown name is not reported here; the cells then use the section's base
                // font.
                m_cellFormat = f ? indexOf(f) : -1;
            } else if (what == "line") {
                m_rows.push_back({Row::Texts, -1, -1, {}});   // a rule
            } else if (what == "body") {
                m_rows.push_back({Row::TableBody, -1, -1, {}});
            } else {
                m_inTable = false;
                m_layout = -1;
                m_rows.push_back({Row::TableEnd, -1, -1, {}});
            }
        }
        return true;
    }

    StreamRequest m_request;
    StreamResult m_result;
    // Borrowed, not owned; the pointers in m_formats point into this object too, so it has to
    // outlive the stream.
    const FormatFile* m_file;
    ReportSection m_section;
    QMap<QString, QString> m_vars;
    // Row::format indexes this list, so entries are only appended, not moved or removed.
    std::vector<const LineFormat*> m_formats;
    std::vector<Row> m_rows;
    // Row::columns indexes this list; the widths in it are table units until boxes() scales them.
    QList<QList<Column>> m_layouts;
    QStringList m_layoutTexts;   // the text of each layout (a row per line sets the same one again)
    int m_format = -1;
    int m_fieldIndex = 0;
    bool m_rowOpen = false;
    int m_copies = 1;
    bool m_inTable = false;
    double m_tableUnits = 1;
    int m_layout = -1;
    int m_cellFormat = -1;

    friend class Painter;
};

// Lays the rows out into pages and, with a painter, paints them. The same pass counts the pages
// first (no painter) and paints them second, so both agree.
class Painter {
public:
    Painter(const DocumentStream& s, QPaintDevice* metricsDevice, QPagedPaintDevice* paged)
        : m_s(s), m_device(metricsDevice), m_paged(paged)
    {
        // Device units per millimetre, for example 300 / 25.4 = about 11.8 at 300 dpi. Lengths
        // from the format file are multiplied by this before they are compared with page
        // positions.
        const double mm = m_device->logicalDpiY() / 25.4;
        m_mm = mm;
        m_pageW = m_device->width();
        m_pageH = m_device->height();
        m_base = QFont(s.m_section.fontFamily);
        m_base.setPointSizeF(s.m_section.fontSize);
        m_left = 0;   // the device's page layout holds the margins
        m_bodyW = m_pageW;
        // Has to come before the header height is worked out, since each letterhead line makes the
        // header one line taller and the body shorter.
        readLetterhead();
        const QFontMetricsF fm(m_base, m_device);
        m_lineH = fm.height();
        m_headerH = (m_letterhead.size() + 1) * m_lineH + 2 * m_mm;
        // One line of text plus 2 mm: beginPage draws the rule 1 mm below the body and puts the
        // text 1 mm below the rule.
        m_footerH = m_lineH + 2 * m_mm;
        m_bodyTop = m_headerH;
        m_bodyBottom = m_pageH - m_footerH;
    }

    // Runs the pass; false when progress said stop.
    bool run(QPainter* painter, int totalPages, const ReportUi::Progress& progress, int progressBase, int progressTotal)
    {
        // A null painter makes this the counting pass: positions and page numbers advance in the
        // same way, but nothing is drawn.
        m_p = painter;
        m_totalPages = totalPages;
        m_page = 0;
        m_y = m_bodyTop;
        m_pageEmpty = true;
        m_breakPending = false;
        m_textHeader = -1;
        m_tableStart = -1;
        m_tableBody = -1;
        // The first page is begun before any row is looked at, so a report without rows still
        // counts one page.
        beginPage();
        const auto& rows = m_s.m_rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Progress is asked at row 0 and then at every 256th row, which is also how long a
            // cancel can go unnoticed.
            if ((i & 255) == 0 && progress && !progress(progressBase + int(i), progressTotal)) return false;
            const Row& r = rows[i];
            switch (r.kind) {
            case Row::Break:
                // Taken at the next row: a form feed at the end makes no empty page.
                m_breakPending = true;
                continue;
            case Row::TableStart: m_tableStart = int(i); m_tableBody = -1; continue;
            case Row::TableBody: m_tableBody = int(i); continue;
            case Row::TableEnd: m_tableStart = m_tableBody = -1; continue;
            default: break;
            }
            const double h = height(r);
            // Only a page that already holds something is left, so several form feeds in a row
            // make one page break. Headers are not repeated after a form feed.
            if (m_breakPending && !m_pageEmpty) newPage(false);
            m_breakPending = false;
            // A row is not split between pages. One that is taller than the body is drawn on an
            // empty page and runs past its end; without the test for an empty page it would be
            // moved on to yet another page first.
            if (m_y + h > m_bodyBottom && !m_pageEmpty) newPage(true);
            if (r.kind == Row::Texts && r.format >= 0) {
                const LineFormat* f = m_s.m_formats[r.format];
                // A text row with a format becomes the header to repeat, or clears the previous
                // one if its format does not ask for repeating. Plain rules have no format and
                // leave it as it is.
                m_textHeader = f->repeatHeader ? int(i) : -1;
            }
            paintRow(r, h);
        }
        endPage();
        return true;
    }
    int pages() const { return m_page; }

private:
    // Rows that carry a table layout have no format of their own and take font and spacing from
    // the cell format set by @tbl_format. Null stands for the base font without extra spacing.
    const LineFormat* fmt(const Row& r) const
    {
        if (r.format >= 0) return m_s.m_formats[r.format];
        if (r.columns >= 0 && m_s.m_cellFormat >= 0) return m_s.m_formats[m_s.m_cellFormat];
        return nullptr;
    }
    // The font and metrics of a format, made once per report.
    struct Face {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        double lineHeight = 0;
    };
    const Face& face(const LineFormat* f) const
    {
        auto it = m_faces.find(f);
        if (it != m_faces.end()) return it->second;
        // References into a std::map stay valid when more entries are added, so callers can hold a
        // Face while others are made. The null format has an entry as well.
        Face& face = m_faces[f];
        face.font = m_base;
        if (f) {
            // A format without a size of its own keeps the section's size.
            if (f->font.size > 0) face.font.setPointSizeF(f->font.size);
            face.font.setBold(f->font.bold);
            face.font.setItalic(f->font.italic);
        }
        face.metrics = std::make_unique<QFontMetricsF>(face.font, m_device);
        // The requested line spacing stretches the distance between lines, not the letters.
        face.lineHeight = face.metrics->height() * m_s.m_request.lineSpacing;
        return face;
    }
    QFont fontOf(const LineFormat* f) const { return face(f).font; }
    double lineHeight(const LineFormat* f) const { return face(f).lineHeight; }
    // Has to match what paintRow draws, because page breaks are decided from this value alone. It
    // uses no variables, so their values cannot change the page count between the passes.
    double height(const Row& r) const
    {
        const LineFormat* f = fmt(r);
        const double above = f && (r.kind != Row::Field || r.first) ? f->spacingMm * m_mm : 0;
        const double lh = lineHeight(f);
        switch (r.kind) {
        // A text format without lines still takes one line. The extra millimetre holds the rule; a
        // plain rule without a format consists of that millimetre only.
        case Row::Texts: return above + (f ? std::max<qsizetype>(1, f->texts.size()) * lh : 0.0) + (f && !f->rule ? 0 : m_mm);
        // One line per line of the value: a value with two line breaks takes three lines.
        case Row::Field: return above + std::max<qsizetype>(1, r.cells.value(1).count('\n') + 1) * lh;
        case Row::Heading: return above + lh + m_mm;
        default: return above + lh;
        }
    }
    QString vars(const QString& text) const
    {
        QMap<QString, QString> v = m_s.m_vars;
        // Inserted into the copy last, so the page values win over a variable of the same name set
        // by the caller. They are needed only while drawing, when the total from the counting pass
        // is known.
        v.insert("Seite", pageNumberText(m_s.m_request.firstPage, m_page - 1));
        v.insert("Seiten", pageNumberText(m_s.m_request.firstPage, std::max(1, m_totalPages) - 1));
        return expandVariables(text, v);
    }
    // Column boxes (x, width) for a row.
    QList<std::pair<double, Column>> boxes(const Row& r) const
    {
        QList<std::pair<double, Column>> out;
        const LineFormat* f = r.format >= 0 ? m_s.m_formats[r.format] : nullptr;
        QList<Column> cols;
        if (r.columns >= 0) {
            double units = 0;
            for (const Column& c : m_s.m_layouts[r.columns]) units += c.widthMm;
            for (Column c : m_s.m_layouts[r.columns]) {
                // Units become a share of the body: widths 10, 20 and 20 on a body of 180 mm give
                // 36, 72 and 72 mm. The result is in mm, so the code below treats both kinds of
                // columns alike.
                c.widthMm = units > 0 ? c.widthMm / units * m_bodyW / m_mm : 0;
                cols.append(c);
            }
        } else if (f && !f->columns.isEmpty()) {
            cols = f->columns;
        } else {
            Column c;
            // A row without columns gets a single box as wide as the body.
            c.rest = true;
            cols.append(c);
        }
        double fixed = 0;
        for (const Column& c : cols) fixed += c.rest ? 0 : c.widthMm * m_mm;
        // What the fixed columns leave over: with 20, * and 40 on a body of 180 mm, the "*" column
        // gets 120 mm. It is 0 when the fixed columns already fill the body.
        const double rest = std::max(0.0, m_bodyW - fixed);
        double x = m_left;
        for (const Column& c : cols) {
            Column placed = c;
            // Columns that would run past the right edge are cut there, down to width 0, and
            // drawCell then draws nothing in them.
            const double w = c.rest ? rest : std::min(c.widthMm * m_mm, std::max(0.0, m_left + m_bodyW - x));
            placed.widthMm = w;   // device units from here on
            out.append({x, placed});
            x += w;
        }
        return out;
    }
    // Draws one line, shortened with an ellipsis when it is too wide. In a cell of 30 mm the room
    // is 28.5 mm, so a text of 10 mm starts at 18.5 mm when aligned right and at 9.25 mm when
    // centred.
    void drawCell(const QFontMetricsF& fm, double x, double w, char align, double baseline, const QString& text)
    {
        const double pad = kCellPadMm * m_mm;
        const double room = std::max(0.0, w - pad);
        if (room <= 0 || text.isEmpty()) return;
        const double full = fm.horizontalAdvance(text);
        const bool fits = full <= room;
        const QString shown = fits ? text : fm.elidedText(text, Qt::ElideRight, room);
        double at = x;
        if (align != 'L') {
            const double tw = fits ? full : fm.horizontalAdvance(shown);
            at = align == 'R' ? x + room - tw : x + (room - tw) / 2;
        }
        m_p->drawText(QPointF(at, baseline), shown);
    }
    void paintRow(const Row& r, double h)
    {
        const LineFormat* f = fmt(r);
        // The same expression as in height(); if only one of them changes, the text moves away
        // from the space reserved for it.
        const double above = f && (r.kind != Row::Field || r.first) ? f->spacingMm * m_mm : 0;
        if (m_p) {
            const Face& fc = face(f);
            // Compared with the painter's actual font, because beginPage switches to the base font
            // in between.
            if (m_p->font() != fc.font) m_p->setFont(fc.font);
            const QFontMetricsF& fm = *fc.metrics;
            const double lh = lineHeight(f);
            double baseline = m_y + above + fm.ascent();
            switch (r.kind) {
            case Row::Cells: {
                const auto b = boxes(r);
                // Cells without a column are not drawn, and columns without a cell stay empty.
                for (qsizetype i = 0; i < r.cells.size() && i < b.size(); ++i)
                    drawCell(fm, b[i].first, b[i].second.widthMm, b[i].second.align, baseline, r.cells[i]);
                break;
            }
            case Row::Texts: {
                if (f) {
                    const auto b = boxes(r);
                    for (const QString& line : f->texts) {
                        // Variables are filled in before the split at '|'. With several columns
                        // each part goes into its own box; otherwise the parts are joined with
                        // spaces into one line.
                        const QStringList parts = vars(line).split('|');
                        if (b.size() > 1) {
                            for (qsizetype i = 0; i < parts.size() && i < b.size(); ++i)
                                drawCell(fm, b[i].first, b[i].second.widthMm, b[i].second.align, baseline, parts[i]);
                        } else {
                            drawCell(fm, m_left, m_bodyW, 'L', baseline, parts.join(' '));
                        }
                        baseline += lh;
                    }
                }
                if (!f || f->rule) {
                    // In the middle of the extra millimetre that height() adds for the rule.
                    const double y = m_y + h - m_mm * 0.5;
                    m_p->drawLine(QPointF(m_left, y), QPointF(m_left + m_bodyW, y));
                }
                break;
            }
            case Row::Field: {
                const double labelW = kFieldLabelMm * m_mm;
                drawCell(fm, m_left, labelW, 'L', baseline, vars(r.cells.value(0)));
                for (const QString& line : r.cells.value(1).split('\n')) {
                    drawCell(fm, m_left + labelW, m_bodyW - labelW, 'L', baseline, oneLine(line));
                    baseline += lh;
                }
                break;
            }
            case Row::Heading: drawCell(fm, m_left, m_bodyW, 'L', baseline, r.cells.value(0)); break;
            default: break;
            }
        }
        m_y += h;
        m_pageEmpty = false;
    }
    static QString oneLine(const QString& t)
    {
        QString out = t;
        for (QChar& c : out)
            if (c == '\r' || c == '\t') c = ' ';
        return out;
    }
    // The variable HeaderIni names the ini file; if it is not set or the file is not found, there
    // is no letterhead. Since the constructor calls this, the variable has to be set before
    // close().
    void readLetterhead()
    {
        const QString file = m_s.m_vars.value("HeaderIni");
        if (file.isEmpty()) return;
        QString path;
        if (file.contains('/')) return;   // a letterhead is a file of the suite's "start" folder
        if (qv_suche_datei("RadezozAzuvuzi", "start", file, path) != 0) return;
        for (int i = 1; i <= 3; ++i) {
            QString line;
            // Blank or missing lines are left out rather than kept as gaps, so the header takes
            // only the lines that hold text.
            if (ini_read_string(path, "Kopf", QStringLiteral("Zeile%1").arg(i), line) == 0 && !line.trimmed().isEmpty())
                m_letterhead.append(line.trimmed());
        }
    }
    void beginPage()
    {
        ++m_page;
        m_y = m_bodyTop;
        m_pageEmpty = true;
        // The position and the page number above are needed in both passes, everything below only
        // for drawing.
        if (!m_p) return;
        QFont small = m_base;
        m_p->setFont(small);
        const QFontMetricsF fm(small, m_device);
        double baseline = fm.ascent();
        for (const QString& line : m_letterhead) {
            drawCell(fm, m_left, m_bodyW, 'L', baseline, line);
            baseline += m_lineH;
        }
        drawBand(fm, vars(m_s.m_section.header), baseline);
        const double ruleY = baseline + fm.descent() + m_mm * 0.5;
        m_p->drawLine(QPointF(m_left, ruleY), QPointF(m_left + m_bodyW, ruleY));
        const double footRule = m_bodyBottom + m_mm;
        m_p->drawLine(QPointF(m_left, footRule), QPointF(m_left + m_bodyW, footRule));
        drawBand(fm, vars(m_s.m_section.footer), footRule + m_mm + fm.ascent());
    }
    // "left|centre|right": each part in a box of its own, cut with "…" where the three do not fit.
    void drawBand(const QFontMetricsF& fm, const QString& text, double baseline)
    {
        if (text.isEmpty()) return;
        const QStringList parts = text.split('|');
        // More than two bars are allowed; the further ones stay in the right part as text.
        const QString l = parts.value(0), c = parts.value(1), r = parts.mid(2).join('|');
        const double gap = 3 * m_mm;
        // A millimetre is added to each width so that rounding does not shorten a text that fits.
        double wl = fm.horizontalAdvance(l) + m_mm, wc = fm.horizontalAdvance(c) + m_mm, wr = fm.horizontalAdvance(r) + m_mm;
        const double room = m_bodyW - 2 * gap;
        if (wl + wc + wr > room) {
            const double sum = wl + wc + wr;
            // All three shrink by the same factor: 100, 50 and 50 mm with 174 mm of room become
            // 87, 43.5 and 43.5 mm.
            wl = room * wl / sum;
            wc = room * wc / sum;
            wr = room * wr / sum;
        }
        const double pad = kCellPadMm * m_mm;   // drawCell keeps it free at the right
        drawCell(fm, m_left, wl + pad, 'L', baseline, l);
        double cx = m_left + (m_bodyW - wc) / 2;
        // The centre part is centred on the page first, then pushed clear of the left part and
        // last of the right one. In the example above it moves from 68.25 mm to 90 mm.
        cx = std::max(cx, m_left + wl + gap);
        cx = std::min(cx, m_left + m_bodyW - wr - gap - wc);
        drawCell(fm, cx, wc + pad, 'L', baseline, c);
        drawCell(fm, m_left + m_bodyW - wr, wr + pad, 'R', baseline, r);
    }
    void endPage() {}
    void newPage(bool repeatHeaders)
    {
        endPage();
        // The device already has its first page when painting begins, so a new one is asked for
        // only here, and only in the drawing pass.
        if (m_p) m_paged->newPage();
        beginPage();
        if (!repeatHeaders) return;
        const auto& rows = m_s.m_rows;
        if (m_textHeader >= 0) paintRow(rows[m_textHeader], height(rows[m_textHeader]));
        // Repeats the table head only when the break falls after its TableBody marker; a table
        // without that marker, or a break within the head, repeats nothing.
        if (m_tableStart >= 0 && m_tableBody > m_tableStart)
            for (int i = m_tableStart + 1; i < m_tableBody; ++i)
                if (rows[i].kind == Row::Cells || rows[i].kind == Row::Texts) paintRow(rows[i], height(rows[i]));
    }

    const DocumentStream& m_s;
    QPaintDevice* m_device;
    QPagedPaintDevice* m_paged;
    QPainter* m_p = nullptr;
    QFont m_base;
    QStringList m_letterhead;
    double m_mm = 1, m_pageW = 0, m_pageH = 0, m_left = 0, m_bodyW = 0, m_lineH = 0;
    double m_headerH = 0, m_footerH = 0, m_bodyTop = 0, m_bodyBottom = 0, m_y = 0;
    int m_page = 0, m_totalPages = 0;
    bool m_pageEmpty = true;
    bool m_breakPending = false;
    // Row indexes, -1 for none; run() resets them so that both passes start from the same state.
    int m_textHeader = -1, m_tableStart = -1, m_tableBody = -1;
    // Mutable because the const measuring methods fill it on first use.
    mutable std::map<const LineFormat*, Face> m_faces;
};

QPageSize pageSizeOf(const QString& paper)
{
    if (paper == "A3") return QPageSize(QPageSize::A3);
    if (paper == "A5") return QPageSize(QPageSize::A5);
    if (paper == "Letter") return QPageSize(QPageSize::Letter);
    // Any other name gives A4; parseReportSection accepts only the four names known here.
    return QPageSize(QPageSize::A4);
}

// Names come from the caller and may hold characters that XML reserves: "A & B" becomes "A &amp;
// B", without which the metadata would not be well-formed.
QByteArray xmlEscape(const QString& t) { return t.toHtmlEscaped().toUtf8(); }

QByteArray xmpOf(const StreamRequest& r)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(r.document) + "</rdf:li></rdf:Alt></dc:title>\n"
           "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(r.subject) + "</rdf:li></rdf:Alt></dc:description>\n"
           "<dc:creator><rdf:Seq><rdf:li>" + xmlEscape(r.application) + "</rdf:li></rdf:Seq></dc:creator>\n"
           "<pdf:Producer>DOSSIER " DOSSIER_VERSION "</pdf:Producer>\n"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Lays out and writes the whole report. firstPage goes in as the number of the first page and
// comes back as the number after the last one, but only on success; on failure or cancel it stays
// as it was.
bool DocumentStream::close(int copies, QString& firstPage)
{
    endRow();
    // Zero or less keeps the number given to setCopies. The copies go to the printer only; a PDF
    // is written once.
    if (copies > 0) m_copies = copies;
    m_request.firstPage = firstPage.trimmed().isEmpty() ? QStringLiteral("1") : firstPage.trimmed();
    // An orientation in the request (1 for landscape, another value from 0 up for portrait)
    // overrides the section; a negative one leaves the choice to the section.
    const bool landscape = m_request.orientation >= 0 ? m_request.orientation == 1 : m_section.landscape;
    // QMarginsF takes left, top, right and bottom, so the four margins of the section are in that
    // order.
    const QPageLayout pageLayout(pageSizeOf(m_section.paper), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(m_section.marginsMm[0], m_section.marginsMm[1], m_section.marginsMm[2],
                                           m_section.marginsMm[3]),
                                 QPageLayout::Millimeter);
    std::atomic<int> pages{0};
    QString error;
    bool cancelled = false;
    // Each pass reports one step per row: with 100 rows the second pass starts at 100 of 202, and
    // only the last call after writing reaches the end.
    const int total = int(m_rows.size()) * 2 + 2;
    const bool ok = ReportUi::instance().run(m_request.document, [&](const ReportUi::Progress& progress) {
        // Everything that paints lives on this thread.
        std::unique_ptr<QSaveFile> out;
        // Declared after the file it writes to, so on an early return it is destroyed first, while
        // the file still exists.
        std::unique_ptr<QPdfWriter> pdf;
        std::unique_ptr<QPagedPaintDevice> printer;
        QPagedPaintDevice* device = nullptr;
        if (m_request.target == Target::Printer) {
            PrinterSink* sink = PrinterSink::instance();
            if (sink) printer = sink->open(m_request.printerName, m_request.document, m_copies, pageLayout, error);
            else error = QStringLiteral("no printer");
            if (!printer) return false;
            device = printer.get();
        } else {
            // QSaveFile writes to a temporary file and puts it in place on commit, so a cancelled
            // or failed report leaves an existing file of that name untouched.
            out = std::make_unique<QSaveFile>(m_request.outputFile);
            if (!out->open(QIODevice::WriteOnly)) {
                error = out->errorString();
                return false;
            }
            pdf = std::make_unique<QPdfWriter>(out.get());
            pdf->setResolution(kDpi);
            pdf->setPageLayout(pageLayout);
            pdf->setTitle(m_request.document);
            pdf->setCreator(QStringLiteral("DOSSIER " DOSSIER_VERSION));
            pdf->setDocumentXmpMetadata(xmpOf(m_request));
            device = pdf.get();
        }
        Painter layout(*this, device, device);
        // The counting pass needs the opened device for its metrics, but no painter. It has to
        // finish first, because the drawing pass prints the total number of pages.
        if (!layout.run(nullptr, 0, progress, 0, total)) {
            cancelled = true;
            if (out) out->cancelWriting();
            return false;
        }
        const int count = layout.pages();
        QPainter painter;
        if (!painter.begin(device)) {
            error = QStringLiteral("the output cannot be painted on");
            if (out) out->cancelWriting();
            return false;
        }
        // Built anew with the same device and section, so its fonts and line heights match those
        // of the counting pass.
        Painter paint(*this, device, device);
        if (!paint.run(&painter, count, progress, int(m_rows.size()), total)) {
            cancelled = true;
            painter.end();
            if (out) out->cancelWriting();
            return false;
        }
        painter.end();
        pages = count;
        if (out) {
            // The writer goes away before commit(), so nothing can write to the file once it is
            // finished.
            pdf.reset();
            if (!out->commit()) {
                error = out->errorString();
                return false;
            }
        }
        progress(total, total);
        return true;
    });
    m_result.pages = pages;
    m_result.cancelled = cancelled;
    m_result.error = error;
    m_result.file = m_request.target == Target::Pdf ? m_request.outputFile : QString();
    if (!ok) {
        // A cancel is not an error: it returns false with the cancelled mark set, but without a
        // message.
        if (!cancelled) qv_message("Report not written", m_request.outputFile, error, kUnit, __LINE__);
        return false;
    }
    firstPage = nextPageNumber(m_request.firstPage, pages);
    return true;
}

} // namespace

// The stream copies the request and the section but keeps the pointer to the format file, which
// belongs to the cache of loadFormatFile.
std::unique_ptr<ReportStream> makeDocumentStream(const StreamRequest& request)
{
    const FormatFile* file = loadFormatFile(request.formatFile);
    if (!file) {
        qv_message("Format file not found", request.formatFile, QString(), kUnit, __LINE__);
        return nullptr;
    }
    auto it = file->sections.constFind(request.section);
    if (it == file->sections.constEnd()) {
        qv_message("Report section not found", request.section, file->path.isEmpty() ? file->name : file->path, kUnit, __LINE__);
        return nullptr;
    }
    return std::make_unique<DocumentStream>(request, file, &it.value());
}

} // namespace suite::report
