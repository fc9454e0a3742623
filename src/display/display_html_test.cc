/*
 * Feeds raw display bytes through the splitter and the page writer, then compares parts cut out of
 * the finished HTML. The helpers find the screen block or the title by searching for its tags, so
 * expected texts are in their final form, after escaping and code page conversion. Expected markup
 * is spelled out literally, which ties the tests to the class names, the palette strings and the
 * exact spelling of the tags.
 */
#include "display/display_html.h"

#include <gtest/gtest.h>

#include <string>

#include "common/version.h"
#include "display/display_codes.h"

namespace tierlog {
namespace {

std::string Page(std::string_view bytes, std::string_view fallback = "FILE") {
  return DisplayPageHtml(SplitDisplayCodes(bytes), fallback);
}

// The text of the screen block, from after the line end that follows <pre>
// up to </pre>.
std::string Body(std::string_view bytes) {
  std::string page = Page(bytes);
  constexpr std::string_view kOpen = "<pre class=\"screen\">\n";
  size_t start = page.find(kOpen);
  // The first "</pre>" is the real end even if the input holds that text, because "<" from the
  // file is written as "&lt;".
  size_t end = page.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "no screen block";
  start += kOpen.size();
  return page.substr(start, end - start);
}

std::string TitleOf(std::string_view bytes) {
  std::string page = Page(bytes);
  size_t start = page.find("<title>") + 7;
  return page.substr(start, page.find("</title>") - start);
}

TEST(DisplayHtml, ScreenBlock) {
  struct Case {
    std::string_view bytes;
    std::string_view body;
  };
  // In the "@WAIT@@CLS@" case two row ends follow the rule: the mark's own, and the file's line
  // end, which the clear in between keeps from being absorbed by the mark. The final "@WAIT@"
  // leaves a row end too, but nothing follows to write it out.
  constexpr Case kCases[] = {
      // Text before the first code and light grey on black need no span.
      {"plain", "plain"},
      {"@X07plain@X0Eyellow", "plain<span class=\"f14\">yellow</span>"},
      {"@X1Fa@X8Cb@X70c",
       "<span class=\"f15 b1\">a</span><span class=\"f12 b8\">b</span>"
       "<span class=\"f0 b7\">c</span>"},
      // A span runs on across rows of the same colours.
      {"@X0Ba\r\nb\r\n@X07c", "<span class=\"f11\">a\nb</span>\nc"},
      {"<b> & \"x\"", "&lt;b&gt; &amp; \"x\""},
      {"\x1b[2J\x07\xb0\xc4", "\u2190[2J\u2022\u2591\u2500"},
      // A leading empty row stays; empty rows at the end are left out.
      {"\r\nx\r\n\r\n\r\n", "\nx"},
      {"a\r\n@POFF@\r\n@WAIT@@CLS@\r\n@X0E@PON@b@WAIT@",
       "a\n\n<span class=\"rule\"></span>\n\n<span class=\"f14\">b</span>\n"
       "<span class=\"rule\"></span>"},
      {"@X0Ea\fb",
       "<span class=\"f14\">a</span>\n<span class=\"rule\"></span>\n"
       "<span class=\"f14\">b</span>"},
      {"a\tb", "a       b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Body(c.bytes), c.body);
  }
}

TEST(DisplayHtml, RowsWrapAt80Columns) {
  EXPECT_EQ(Body(std::string(85, 'x')), std::string(80, 'x') + "\n" + std::string(5, 'x'));
}

TEST(DisplayHtml, Title) {
  // Has to equal the report's fixed title, or the "Lakeside" case would be treated as an ordinary
  // file and give its first line instead of its third.
  const std::string report_title = "PCBoard 14.5 Caller Log Security Level Distribution Report";
  const std::string version = "                   Version " + std::string(kVersionText) +
                              " Copyright 2026 TIERLOG authors\r\n";
  struct Case {
    std::string bytes;
    std::string title;
  };
  // Codes add no text, so "@CLS@@PON@@X0F" does not hide the fixed title on the first line. In the
  // second case the version text brings its own line end and another follows, which makes the
  // third line blank.
  const Case cases[] = {
      // A report: its configured title, else its fixed title.
      {"@CLS@@PON@@X0F          " + report_title + "\r\n@X07" + version +
           "@X0E               Lakeside <BBS> & Co\r\n\r\n@X0EDistribution",
       "Lakeside &lt;BBS&gt; &amp; Co"},
      {"          " + report_title + "\r\n" + version + "\r\nDistribution of Calls", report_title},
      {report_title, report_title},
      // Any other file: its first line that is not blank.
      {"\r\n@X1F   \r\n@CLS@  Welcome to the \xb0 board  \r\nmore", "Welcome to the \u2591 board"},
      {"  a\tb  ", "a b"},
      {"@WAIT@next", "next"},
      {std::string(100, 'T'), std::string(80, 'T')},
      // No text at all: the fallback.
      {"@X0E\r\n  \r\n", "FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TitleOf(c.bytes), c.title);
  }
  EXPECT_NE(Page("", "A<B").find("<title>A&lt;B</title>"), std::string::npos);
}

TEST(DisplayHtml, StandalonePageWithThePalette) {
  std::string page = Page("@X0Ex");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  for (std::string_view outside :
       {"<script", "<link", "<img", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("width: 80ch"), std::string::npos);
  struct Colour {
    int number;
    std::string_view rgb;
  };
  constexpr Colour kPalette[] = {
      {0, "#000000"},  {1, "#0000aa"},  {2, "#00aa00"},  {3, "#00aaaa"},
      {4, "#aa0000"},  {5, "#aa00aa"},  {6, "#aa5500"},  {7, "#aaaaaa"},
      {8, "#555555"},  {9, "#5555ff"},  {10, "#55ff55"}, {11, "#55ffff"},
      {12, "#ff5555"}, {13, "#ff55ff"}, {14, "#ffff55"}, {15, "#ffffff"},
  };
  for (const Colour& c : kPalette) {
    SCOPED_TRACE(c.number);
    std::string n = std::to_string(c.number);
    // The blank and brace after the number keep the search for ".f1" from matching the rule for
    // ".f10".
    EXPECT_NE(page.find(".f" + n + " { color: " + std::string(c.rgb) + "; }"), std::string::npos);
    EXPECT_NE(page.find(".b" + n + " { background: " + std::string(c.rgb) + "; }"),
              std::string::npos);
  }
}

TEST(DisplayHtml, NoControlByteReachesThePage) {
  // Bytes 0 to 8 come before the first line end, so they reach the title as well as the screen
  // block, and both are checked.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (char c : Page(every_byte)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\n') continue;
    EXPECT_GE(byte, 0x20) << static_cast<int>(byte);
    EXPECT_NE(byte, 0x7f);
  }
}

}  // namespace
}  // namespace tierlog
