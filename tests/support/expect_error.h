// Checking the Error an operation raises, by its number, as the error log
// and the stderr line show it.
#pragma once

#include <functional>
#include <source_location>

namespace tierlog::test {

// Expects `operation` to raise Error with the error number `number`; records
// a test failure at the caller's line otherwise, naming what was raised
// instead (a number, another exception, or nothing). Returns whether the
// expectation held.
bool ExpectError(int number, const std::function<void()>& operation,
                 std::source_location where = std::source_location::current());

// The number of the Error that `operation` raises, or 0 when it raises none.
int RaisedNumber(const std::function<void()>& operation);

}  // namespace tierlog::test
