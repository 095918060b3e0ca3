/*
 * Gives report code a plain function interface over a ReportStream object, and holds the hooks
 * that other layers install: a stream factory, a progress display and a printer sink. Opening
 * packs its arguments into a StreamRequest and gives it to the installed factory, or to
 * makeDocumentStream when there is none. The caller then owns the raw pointer until close or
 * discard frees it; the calls in between forward to the stream and accept null.
 */
#include "suite/report/ReportStream.h"

#include "base/Diagnostics.h"
#include "suite/report/ReportDocument.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>
#include <unistd.h>

namespace suite::report {
namespace {
constexpr auto kUnit = "Protokoll";

// A function-local static is built on first use, so a hook can be set even while other static
// objects are still being constructed.
StreamFactory& factory()
{
    static StreamFactory f;
    return f;
}
std::unique_ptr<ReportUi>& installedUi()
{
    static std::unique_ptr<ReportUi> ui;
    return ui;
}
std::unique_ptr<PrinterSink>& installedSink()
{
    static std::unique_ptr<PrinterSink> sink;
    return sink;
}
} // namespace

// The old factory is handed back so that a caller can put it back afterwards.
StreamFactory setStreamFactory(StreamFactory f)
{
    StreamFactory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

bool ReportUi::run(const QString& title, const std::function<bool(const Progress&)>& work)
{
    const bool terminal = isatty(STDERR_FILENO) != 0;
    int lastShown = -1;
    // The callback answers true each time, so this default display never cancels the work. The
    // product is taken in 64 bits, since done times 100 overflows an int from about 21.5 million
    // on.
    const bool ok = work([&](int done, int total) {
        if (terminal && total > 0) {
            const int percent = int(qint64(done) * 100 / total);
            if (percent != lastShown) {
                lastShown = percent;
                std::fprintf(stderr, "\r%s: %d%%", title.toLocal8Bit().constData(), percent);
            }
        }
        return true;
    });
    if (terminal && lastShown >= 0) std::fprintf(stderr, "\n");
    return ok;
}

// An installed display wins; after install(nullptr) the fallback answers again. The reference to
// an installed one is valid only until the next install, which destroys it.
ReportUi& ReportUi::instance()
{
    static ReportUi fallback;
    return installedUi() ? *installedUi() : fallback;
}

void ReportUi::install(std::unique_ptr<ReportUi> ui) { installedUi() = std::move(ui); }

PrinterSink* PrinterSink::instance() { return installedSink().get(); }
void PrinterSink::install(std::unique_ptr<PrinterSink> sink) { installedSink() = std::move(sink); }

namespace {
// Splits "A12" into "A" and 12; no trailing digits: the text and 1 (overflow: the text and 1 too).
void splitNumber(const QString& first, QString& prefix, qint64& number)
{
    // Walks back over ASCII digits only, since isDigit also accepts those of other scripts. For
    // "A12" i stops at 1, giving "A" and 12.
    qsizetype i = first.size();
    while (i > 0 && first[i - 1].isDigit() && first[i - 1].unicode() < 128) --i;
    prefix = first.left(i);
    bool ok = false;
    number = first.mid(i).toLongLong(&ok);
    // The limit of 2^40 leaves ample room for adding a page index without overflow.
    if (!ok || i == first.size() || number > (qint64(1) << 40)) {
        prefix = first;
        number = 1;
    }
}
} // namespace

QString pageNumberText(const QString& first, int index)
{
    QString prefix;
    qint64 number = 1;
    splitNumber(first.trimmed(), prefix, number);
    return prefix + QString::number(number + index);
}

// Page indexes start at 0, so the label of index `pages` is the one after the last page.
QString nextPageNumber(const QString& first, int pages) { return pageNumberText(first, pages); }

} // namespace suite::report

using namespace suite::report;

PROTO_STREAM proto_stream_open_protokoll(const QString& formatFile, const QString& section, const QString& firstPage,
                                         bool viewer, const QString& group, const QString& project,
                                         const QString& application, const QString& document,
                                         const QString& shortName, const QString& subject)
{
    StreamRequest r;
    r.formatFile = formatFile;
    r.section = section;
    r.firstPage = firstPage;
    r.viewer = viewer;
    r.group = group;
    r.project = project;
    r.application = application;
    r.document = document;
    r.shortName = shortName;
    r.subject = subject;
    // An installed factory has the final say: its null goes back to the caller without a message
    // or a second try.
    if (factory()) return factory()(r).release();
    std::unique_ptr<ReportStream> stream = makeDocumentStream(r);
    if (!stream) qv_message("proto_stream_open_protokoll failed", formatFile, section, kUnit, __LINE__);
    return stream.release();
}

bool proto_stream_set_format(PROTO_STREAM stream, const QString& name, const QString& layout)
{
    return stream && stream->setFormat(name, layout);
}

bool proto_stream_print_string(PROTO_STREAM stream, const QString& text) { return stream && stream->printString(text); }

void proto_stream_set_var_str(PROTO_STREAM stream, const QString& name, const QString& value)
{
    if (stream) stream->setVariable(name, value);
}

void proto_stream_set_print_copy(PROTO_STREAM stream, int copies)
{
    if (stream) stream->setCopies(copies);
}

void proto_stream_linefeed(PROTO_STREAM stream)
{
    if (stream) stream->lineFeed();
}

void proto_stream_formfeed(PROTO_STREAM stream)
{
    if (stream) stream->formFeed();
}

bool proto_stream_close_protokoll(PROTO_STREAM stream, int copies, QString& firstPage, StreamResult* result)
{
    if (!stream) return false;
    // Taking ownership first frees the stream on every way out; the result must be copied before
    // that happens.
    std::unique_ptr<ReportStream> owned(stream);
    const bool ok = owned->close(copies, firstPage);
    if (result) *result = owned->result();
    return ok;
}

void proto_stream_discard(PROTO_STREAM stream) { delete stream; }
