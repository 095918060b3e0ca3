// The document summary reader: any bytes as an OLE2 file, a zip package or neither; no crash, and
// every text it gives is at most 255 characters without control characters.
#include "base/Diagnostics.h"
#include "suite/runtime/SummaryInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void checkText(const QString& text, const char* what)
{
    bool ok = text.size() <= suite::kSummaryTextChars;
    for (QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) ok = false;
    if (ok) return;
    std::fprintf(stderr, "summary_reader: bad %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        suite::diagnostics::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const suite::DocumentSummary summary = suite::ReadDocumentSummaryFromData(bytes, QStringLiteral("fuzz"));
    checkText(summary.title, "title");
    checkText(summary.author, "author");
    return 0;
}
