// Reads a plain report (without /G) and the JSON export of the same numbers
// side by side, and says where they differ: each count and each share or
// average the report shows, taken from its lines by their words, against the
// export's value under the report's template.
#pragma once

#include <string>
#include <string_view>

namespace tierlog::test {

// The first difference between the report `report` and the export `json`,
// such as "Connections, entry 30-40: 2 in the report, 1 in the export";
// empty when every number of the report is the export's.
std::string ReportExportDifference(std::string_view report, std::string_view json);

}  // namespace tierlog::test
