// The format files of the reports come from other installations: any bytes parse without a
// crash; a file that is read holds only formats and sections that answer by their names, with
// widths that are no negative numbers; every problem names a line of the file.
#include "suite/report/ReportFormat.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "report_format: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    suite::report::FormatFile file;
    QList<suite::report::FormatProblem> problems;
    const bool ok = suite::report::parseFormatFile(bytes, "f", file, problems);
    check(ok == problems.isEmpty(), "a result that disagrees with its problems");
    const int lines = int(bytes.count('\n')) + 1;
    for (const auto& p : problems) check(p.line >= 1 && p.line <= lines, "a problem outside the file");
    if (!ok) return 0;
    for (auto it = file.formats.cbegin(); it != file.formats.cend(); ++it) {
        check(file.format(it.key()) == &it.value(), "a format that its name does not find");
        int rests = 0;
        for (const auto& c : it.value().columns) {
            check(c.widthMm >= 0, "a negative width");
            rests += c.rest ? 1 : 0;
        }
        check(rests <= 1, "two rest columns");
    }
    return 0;
}
