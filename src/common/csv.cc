// Comma-separated values.
#include "common/csv.h"

#include <charconv>

namespace tierlog {

void AppendCsvField(std::string_view field, bool first, std::string* record) {
  if (!first) record->push_back(',');
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    record->append(field);
    return;
  }
  record->push_back('"');
  for (char c : field) {
    if (c == '"') record->push_back('"');
    record->push_back(c);
  }
  record->push_back('"');
}

std::string CsvNumber(double value) {
  // The shortest text that reads back as a double takes at most 24 characters, as
  // -2.2250738585072014e-308 does, so the conversion has room and its error code is not looked at.
  char digits[32];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) AppendCsvField(fields[i], i == 0, &record);
  record += "\r\n";
  return record;
}

std::optional<CsvRead> ReadCsvRecord(std::string_view text) {
  CsvRead read;
  std::string field;
  size_t at = 0;
  for (;;) {
    field.clear();
    if (at < text.size() && text[at] == '"') {
      // A quoted field runs to the quote that no other quote follows.
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] != '"') {
          field.push_back(text[at]);
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          // Of a doubled quote one is kept: the step below passes the first and the loop's own
          // step the second.
          field.push_back('"');
          ++at;
        } else {
          ++at;
          break;
        }
      }
    } else {
      // The quote is searched for too, so that one inside an unquoted field is met before the next
      // delimiter. A delimiter found right at the start gives an empty field.
      const size_t end = text.find_first_of(",\"\r\n", at);
      if (end == std::string_view::npos) return std::nullopt;
      if (text[end] == '"') return std::nullopt;
      field.assign(text.substr(at, end - at));
      at = end;
    }
    read.fields.push_back(field);
    // Only a quoted field can leave the position at the end of the text; an unquoted one stops on
    // the byte it found.
    if (at >= text.size()) return std::nullopt;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    if (text.substr(at, 2) != "\r\n") return std::nullopt;
    read.length = at + 2;
    return read;
  }
}

}  // namespace tierlog
