#pragma once
// The report stream: what a report prints, by named formats of a format file
// (suite/report/ReportFormat.h), laid out into pages and written as PDF or to a printer when the
// stream closes.
//
// The section writers' side is the proto_stream_* calls, all cheap: they only append to the
// stream's display list (rows, fields, texts, headings, markup tables, breaks) on the calling
// thread. proto_stream_close_protokoll lays the list out with the metrics of the target device
// (so the page count is known for "Стр. n из N") and paints it in a worker, with progress and
// cancel through the installed ReportUi. A cancelled or failed close leaves no file and no job.
//
// Printing rules (docs/reports.md):
//  - set_format(name) selects a line format; a null name is "none": every print is a line of
//    its own. The layout text of the markup tables (" PL<> 10 PL<> ") is the second argument.
//  - print_string fills the next cell of a Zeile row, the next field of a Felder form, emits the
//    texts of a Text format, or is a Titel heading. A row ends when its last cell is filled, at a
//    line feed, at a set_format, or at close. A text too long for its cell is cut with "…".
//  - A printed string made of markup tokens alone ("@tbl_begin NAME, SIZE, WIDTH@", "@tbl_format
//    NAME@", "@tbl_line@", "@tbl_body@", "@tbl_end@") is markup; any other text is printed as it
//    stands. Variables "$(Name)" are expanded in the format file's texts only, never in printed data.
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPageLayout;

namespace suite::report {

// Where the finished report goes.
enum class Target { Pdf = 0, Printer = 1 };

struct StreamRequest {
    QString formatFile, section, firstPage;
    bool viewer = false;
    QString group, project, application, document, shortName, subject;
    // Set by the caller before close: where the pages go.
    Target target = Target::Pdf;
    QString outputFile;     // the PDF (Target::Pdf)
    QString printerName;    // Target::Printer; empty: the default printer
    double lineSpacing = 1.0;
    int orientation = -1;   // the paper's page style: -1 the format's, 0 portrait, 1 landscape
};

// What a closed stream made.
struct StreamResult {
    int pages = 0;
    QString file;
    bool cancelled = false;
    QString error;
};

class ReportStream {
public:
    virtual ~ReportStream() = default;
    virtual bool setFormat(const QString& name, const QString& layout) = 0;   // null name: none
    virtual bool printString(const QString& text) = 0;                        // null: an empty print
    virtual void setVariable(const QString& name, const QString& value) = 0;
    virtual void setCopies(int copies) = 0;
    virtual void lineFeed() = 0;
    virtual void formFeed() = 0;
    // Lays out and writes; firstPage becomes the number after the last page. False on failure
    // or cancel (result says which).
    virtual bool close(int copies, QString& firstPage) = 0;
    virtual StreamRequest& request() = 0;
    virtual const StreamResult& result() const = 0;
};

// Makes the stream of proto_stream_open_protokoll; tests install a recording stream. Null: the
// real one. Answers the previous factory.
using StreamFactory = std::function<std::unique_ptr<ReportStream>(const StreamRequest&)>;
StreamFactory setStreamFactory(StreamFactory factory);

// Progress and cancel of the long part of a report (layout and painting). The work runs in a
// worker or on the calling thread as the implementation likes; it reports (done, total) and
// stops when the callback answers false. The default prints progress on a terminal.
class ReportUi {
public:
    virtual ~ReportUi() = default;
    using Progress = std::function<bool(int done, int total)>;
    virtual bool run(const QString& title, const std::function<bool(const Progress&)>& work);
    static ReportUi& instance();
    static void install(std::unique_ptr<ReportUi> ui);   // null: the default
};

// A printer of the widget layer (QPrinter); without one, no printer is available.
class PrinterSink {
public:
    virtual ~PrinterSink() = default;
    virtual bool available(const QString& printerName) const = 0;
    // A device for the job, made on the thread that paints; null with error.
    virtual std::unique_ptr<QPagedPaintDevice> open(const QString& printerName, const QString& jobName, int copies,
                                                    const QPageLayout& layout, QString& error) = 0;
    static PrinterSink* instance();
    static void install(std::unique_ptr<PrinterSink> sink);
};

// The page number after `pages` pages that start at `first`: trailing digits count on and a
// prefix is kept ("A12" and 3 pages give "A15"); a text without digits counts from 1.
QString nextPageNumber(const QString& first, int pages);
QString pageNumberText(const QString& first, int index);   // the label of page index (0 = first)

} // namespace suite::report

using PROTO_STREAM = suite::report::ReportStream*;

PROTO_STREAM proto_stream_open_protokoll(const QString& formatFile, const QString& section, const QString& firstPage,
                                         bool viewer, const QString& group, const QString& project,
                                         const QString& application, const QString& document,
                                         const QString& shortName, const QString& subject);
bool proto_stream_set_format(PROTO_STREAM stream, const QString& name, const QString& layout = QString());
bool proto_stream_print_string(PROTO_STREAM stream, const QString& text);
void proto_stream_set_var_str(PROTO_STREAM stream, const QString& name, const QString& value);
void proto_stream_set_print_copy(PROTO_STREAM stream, int copies);
void proto_stream_linefeed(PROTO_STREAM stream);
void proto_stream_formfeed(PROTO_STREAM stream);
// Lays out, writes and frees the stream (also on failure). firstPage becomes the number after
// the last page. False when the report could not be written or was cancelled.
bool proto_stream_close_protokoll(PROTO_STREAM stream, int copies, QString& firstPage,
                                  suite::report::StreamResult* result = nullptr);
// Frees a stream without writing anything.
void proto_stream_discard(PROTO_STREAM stream);
