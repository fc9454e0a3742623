// The tests that need a tool or a permission the machine may lack (strace,
// tmux, script, a tmpfs mount, root with setpriv) skip themselves without it,
// unless the environment variable TIERLOG_REQUIRE_TOOLS is set (to anything
// but "" or "0"): then they fail, so that a run that must check everything,
// such as CI's, cannot pass by skipping.
#pragma once

#include <gtest/gtest.h>

namespace tierlog::test {

// Whether TIERLOG_REQUIRE_TOOLS asks for every tool.
bool ToolsRequired();

}  // namespace tierlog::test

// Ends the test for want of what `missing` names: a skip, or a failure when
// ToolsRequired(). Used as a statement in a test body or SetUp().
#define TIERLOG_SKIP_WITHOUT(missing)                                     \
  do {                                                                    \
    if (::tierlog::test::ToolsRequired()) {                               \
      FAIL() << (missing) << " (required: TIERLOG_REQUIRE_TOOLS is set)"; \
    } else {                                                              \
      GTEST_SKIP() << (missing);                                          \
    }                                                                     \
  } while (false)
