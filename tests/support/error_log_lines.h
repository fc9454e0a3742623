// The lines of an error log as tests compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tierlog::test {

// The lines of the error log text `log`, each without the date, the time and
// the blank after each (the first 20 bytes), and without its CR LF. Fails the
// test when a line does not start with "MM-DD-YYYY HH:MM:SS " or does not end
// with CR LF.
std::vector<std::string> ErrorLogBodies(std::string_view log);

}  // namespace tierlog::test
