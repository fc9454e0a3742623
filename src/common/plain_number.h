// The plain number form of the report, the screen and the error log: a sign
// position (blank or "-"), the digits without leading zeros, one trailing
// blank. 5 gives " 5 ", -5 gives "-5 ", 0.5 gives " .5 ".
#pragma once

#include <string>

namespace tierlog {

std::string PlainNumber(double value);

}  // namespace tierlog
