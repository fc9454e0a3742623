#include "run/error_log.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(ErrorLog, LineBodiesKeepTheirBlanks) {
  DateTime when{1991, 10, 5, 7, 3, 9};
  EXPECT_EQ(ErrorLogLine(when, NotFoundBody("C:\\PCB\\CALLER2")),
            "10-05-1991 07:03:09  53  File not found: C:\\PCB\\CALLER2\r\n");
  EXPECT_EQ(ErrorLogLine(when, TerminalErrorBody(62, "")),
            "10-05-1991 07:03:09  62  Terminal Error \r\n");
  EXPECT_EQ(ErrorLogLine(when, TerminalErrorBody(5, "A:")),
            "10-05-1991 07:03:09  5  Terminal Error A:\r\n");
  EXPECT_EQ(ErrorLogLine(when, kAbortBody),
            "10-05-1991 07:03:09 Aborting - Caller file(s) not found\r\n");
  EXPECT_EQ(ErrorLogLine(when, ConfigurationErrorBody("TIERLOG.CFG")),
            "10-05-1991 07:03:09 Configuration Error in: TIERLOG.CFG\r\n");
}

}  // namespace
}  // namespace tierlog
