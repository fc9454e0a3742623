// The run of one report.
#include "run/driver.h"

namespace tierlog {

int RunTierlog(std::string_view) { return 0; }

}  // namespace tierlog
