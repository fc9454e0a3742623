#include "display/display_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tierlog {
namespace {

// The steps in a compact form: glyphs as "hh[bytes]" (hh the attribute, "--"
// for none), "/" a new row, "CLS", "MORE" and "RULE". Neighbouring glyph
// steps of one attribute are joined, so the form shows rows, not how the
// layout cut them.
std::string Describe(std::string_view bytes) {
  std::string out;
  std::optional<uint8_t> last_attribute;
  bool glyphs_last = false;
  for (const DisplayStep& step : LayOutDisplay(SplitDisplayCodes(bytes))) {
    if (step.kind == DisplayStepKind::kGlyphs && glyphs_last && step.attribute == last_attribute) {
      out.insert(out.size() - 1, step.bytes);
      continue;
    }
    if (!out.empty()) out += ' ';
    glyphs_last = step.kind == DisplayStepKind::kGlyphs;
    switch (step.kind) {
      case DisplayStepKind::kGlyphs: {
        char digits[3] = "--";
        if (step.attribute) std::snprintf(digits, sizeof digits, "%02X", *step.attribute);
        out += std::string(digits) + "[" + std::string(step.bytes) + "]";
        last_attribute = step.attribute;
        break;
      }
      case DisplayStepKind::kNewLine: out += "/"; break;
      case DisplayStepKind::kClear: out += "CLS"; break;
      case DisplayStepKind::kMore: out += "MORE"; break;
      case DisplayStepKind::kPageRule: out += "RULE"; break;
    }
  }
  return out;
}

TEST(DisplayLayout, Rows) {
  struct Case {
    std::string_view bytes;
    std::string_view steps;
  };
  constexpr Case kCases[] = {
      {"", ""},
      {"ab\r\ncd", "--[ab] / --[cd]"},
      {"\r\n\r\nx\r\n", "/ / --[x] /"},
      // The attribute holds across rows until the next colour code.
      {"a@X0Eb\r\nc@X1Fd", "--[a] 0E[b] / 0E[c] 1F[d]"},
      {"@X0E@X0Fx", "0F[x]"},
      {"@PON@a@POFF@b", "--[ab]"},
      // Tab stops every 8 columns, codes taking no room.
      {"a\tb", "--[a       b]"},
      {"@X0E1234567\tb", "0E[1234567 b]"},
      {"12345678\tb", "--[12345678        b]"},
      {"\t\t|", "--[                |]"},
      // "@WAIT@" and a form feed stand as rows of their own; the line end
      // after them ends that row.
      {"end\r\n@WAIT@\r\nnext", "--[end] / MORE --[next]"},
      {"end@WAIT@next\r\nrow", "--[end] / MORE --[next] / --[row]"},
      {"@WAIT@\r\n\r\nx", "MORE / --[x]"},
      {"@WAIT@@X07@POFF@\r\nx", "MORE 07[x]"},
      {"@WAIT@@WAIT@\r\n", "MORE MORE"},
      {"a\f\r\nb", "--[a] / RULE --[b]"},
      {"\fb", "RULE --[b]"},
      // "@CLS@" starts at the top again; the line end after it is a row.
      {"a\r\n@WAIT@@CLS@\r\nb", "--[a] / MORE CLS / --[b]"},
      {"ab@CLS@cd", "--[ab] CLS --[cd]"},
      {"@X0E@CLS@x", "CLS 0E[x]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Describe(c.bytes), c.steps);
  }
}

TEST(DisplayLayout, RowsWrapAfter80Columns) {
  const std::string full(80, 'x');
  struct Case {
    std::string bytes;
    std::string steps;
  };
  const Case cases[] = {
      // Exactly 80 columns and a line end: one row, no empty row after it.
      {full + "\r\nb", "--[" + full + "] / --[b]"},
      {full + "y", "--[" + full + "] / --[y]"},
      {"@X0E" + full + "@X0Fy", "0E[" + full + "] / 0F[y]"},
      {std::string(200, 'z'), "--[" + std::string(80, 'z') + "] / --[" + std::string(80, 'z') +
                                  "] / --[" + std::string(40, 'z') + "]"},
      // A tab near the end fills the row; at its very end it wraps.
      {std::string(78, 'x') + "\ty", "--[" + std::string(78, 'x') + "  ] / --[y]"},
      {full + "\ty", "--[" + full + "] / --[        y]"},
      // A mark after a full row needs no empty row before it.
      {full + "@WAIT@", "--[" + full + "] / MORE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Describe(c.bytes), c.steps);
  }
}

TEST(DisplayLayout, NoRowIsWiderThan80Columns) {
  std::string bytes;
  for (int i = 0; i < 500; ++i) {
    bytes += static_cast<char>('a' + i % 26);
    if (i % 7 == 0) bytes += '\t';
    if (i % 97 == 0) bytes += "@X1E";
    if (i % 131 == 0) bytes += "\r\n";
  }
  int column = 0;
  for (const DisplayStep& step : LayOutDisplay(SplitDisplayCodes(bytes))) {
    if (step.kind == DisplayStepKind::kGlyphs) {
      column += static_cast<int>(step.bytes.size());
      ASSERT_LE(column, kDisplayColumns);
    } else {
      column = 0;
    }
  }
}

}  // namespace
}  // namespace tierlog
