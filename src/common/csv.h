// Comma-separated values as RFC 4180 has them: the ledger and the export
// write them, the ledger is read back. Records end with CR LF; a field that
// holds a comma, a double quote, a CR or an LF is quoted, its double quotes
// doubled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tierlog {

// Appends `field` to *record, quoted where it must be; a comma goes in
// front of every field but the record's first (`first`).
void AppendCsvField(std::string_view field, bool first, std::string* record);

// A number as a field: the shortest text that reads back as `value`.
std::string CsvNumber(double value);

// The record of `fields`, ended with CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// One record read from the start of a text.
struct CsvRead {
  std::vector<std::string> fields;
  size_t length = 0;  // the bytes it takes, its CR LF included
};

// The record at the start of `text`: its fields up to a CR LF outside
// quotes. nullopt when `text` holds no whole record there: no CR LF ends it
// (the text ends first), or it breaks the form: a quote inside an unquoted
// field, anything but a comma or the CR LF after a closing quote, or a CR
// or LF outside quotes that is not the record's CR LF.
std::optional<CsvRead> ReadCsvRecord(std::string_view text);

}  // namespace tierlog
