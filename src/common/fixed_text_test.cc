/*
 * Checks the ways a fixed-length text gets its bytes: left as NULs, padded or cut to its length,
 * or copied unchanged.
 */
#include "common/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tierlog {
namespace {

TEST(FixedText, NeverAssignedHoldsNuls) {
  StampText text;
  EXPECT_EQ(text.view(), std::string(16, '\0'));
}

TEST(FixedText, PadsWithBlanksOrCuts) {
  EXPECT_EQ(StampText("No Data").view(), "No Data         ");
  EXPECT_EQ(DescriptionText("A description longer than 24").view(), "A description longer tha");
  EXPECT_EQ(StampText("").view(), std::string(16, ' '));
}

TEST(FixedText, KeepsEveryByteValue) {
  std::string bytes;
  // Gives 15, 31 and so on to 255, so half the bytes have the high bit set.
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(i * 16 + 15));
  bytes[0] = '\0';
  EXPECT_EQ(StampText(bytes).view(), bytes);
}

}  // namespace
}  // namespace tierlog
