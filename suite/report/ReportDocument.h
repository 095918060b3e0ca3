#pragma once
// The report library's own stream: the display list of a report and its layout into pages,
// painted on a PDF file or a printer (suite/report/ReportStream.h gives the rules).
#include "suite/report/ReportStream.h"

#include <memory>

namespace suite::report {

// Null when the format file or its report section cannot be found (with a diagnostic).
std::unique_ptr<ReportStream> makeDocumentStream(const StreamRequest& request);

} // namespace suite::report
