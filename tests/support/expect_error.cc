// Checking raised errors.
#include "support/expect_error.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "common/error.h"

namespace tierlog::test {

// Runs an operation and reduces the Error it raises to a number, for checking or for returning.
// ExpectError records a nonfatal failure on a mismatch, so a test that must stop there has to look
// at the result.
bool ExpectError(int number, const std::function<void()>& operation, std::source_location where) {
  std::string raised;
  try {
    operation();
    raised = "no error";
  } catch (const Error& error) {
    if (error.number() == number) return true;
    raised = ErrorWords(error.code());
  } catch (const std::exception& exception) {
    raised = std::string("an exception that is not an Error: ") + exception.what();
  }
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "expected error " << number << ", got " << raised;
  return false;
}

// Other exceptions are not caught here and reach the caller, so 0 means a normal return.
int RaisedNumber(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

}  // namespace tierlog::test
