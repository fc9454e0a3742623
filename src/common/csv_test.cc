#include "common/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace tierlog {
namespace {

TEST(Csv, FieldsAreQuotedOnlyWhereTheyMustBe) {
  struct Case {
    std::string_view field;
    std::string_view written;
  };
  constexpr Case kCases[] = {
      {"", ""},
      {"03-01-94", "03-01-94"},
      {"12.5", "12.5"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"cr\r", "\"cr\r\""},
      {" blanks ", " blanks "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    std::string record;
    AppendCsvField(c.field, true, &record);
    EXPECT_EQ(record, c.written);
  }
  EXPECT_EQ(CsvRecord({"a", "", "b,c"}), "a,,\"b,c\"\r\n");
  EXPECT_EQ(CsvNumber(9403302158), "9403302158");
  EXPECT_EQ(CsvNumber(100.0 / 3), "33.333333333333336");
  EXPECT_EQ(CsvNumber(0.1), "0.1");
}

TEST(Csv, ARecordReadsBackAsItWasWritten) {
  const std::vector<std::string> fields = {"", "x", "a,b", "\"", "l\nf", "c\r\nr", ""};
  const std::string text = CsvRecord(fields) + "next\r\n";
  std::optional<CsvRead> read = ReadCsvRecord(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fields, fields);
  EXPECT_EQ(read->length, CsvRecord(fields).size());
}

TEST(Csv, WhatIsNoWholeRecordIsNotRead) {
  constexpr std::string_view kBroken[] = {
      "",
      "a,b",           // no CR LF: cut short
      "a,b\r",         // half a CR LF
      "\"a,b\r\n",     // a quote never closed
      "a\"b\r\n",      // a quote inside an unquoted field
      "\"a\"b\r\n",    // text after a closing quote
      "a\nb\r\n",      // an LF outside quotes
      "a\rb\r\n",      // a CR outside quotes
      "a,\"b\"\n\r\n"  // an LF after a closing quote
  };
  for (std::string_view text : kBroken) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadCsvRecord(text).has_value());
  }
  std::optional<CsvRead> empty = ReadCsvRecord("\r\n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->fields, std::vector<std::string>{""});
}

}  // namespace
}  // namespace tierlog
