#include "support/file_sets.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

namespace tierlog::test {

std::string LedgerRunTimesMasked(std::string ledger) {
  // An end row begins with the five empty fields of a day's row; its From
  // stamp, To stamp and Run at fields are digits, so Run at lies between
  // its seventh and eighth commas (or the line's end).
  constexpr std::string_view kEndRow = ",,,,,";
  for (size_t at = 0; at < ledger.size();) {
    size_t end = ledger.find("\r\n", at);
    if (end == std::string::npos) end = ledger.size();
    if (std::string_view(ledger).substr(at, end - at).starts_with(kEndRow)) {
      size_t field = at + kEndRow.size();
      for (int comma = 5; comma < 7 && field < end; ++comma) {
        field = std::min(ledger.find(',', field), end) + 1;
      }
      if (field <= end) {
        const size_t field_end = std::min(ledger.find(',', field), end);
        ledger.replace(field, field_end - field, "T");
        end = ledger.find("\r\n", at);
        if (end == std::string::npos) end = ledger.size();
      }
    }
    at = end + 2;
  }
  return ledger;
}

namespace {

bool IsLedgerName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".LDG";
}

// The first offset at which `a` and `b` differ (the shorter's length when
// one begins the other).
size_t FirstDifference(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  const auto [at, unused] = std::mismatch(a.begin(), a.begin() + common, b.begin());
  return static_cast<size_t>(at - a.begin());
}

}  // namespace

std::string DifferingFiles(const std::map<std::string, std::string>& actual,
                           const std::map<std::string, std::string>& expected) {
  std::ostringstream lines;
  for (const auto& [name, bytes] : expected) {
    if (!actual.contains(name)) lines << name << ": missing\n";
  }
  for (const auto& [name, bytes] : actual) {
    const auto other = expected.find(name);
    if (other == expected.end()) {
      lines << name << ": not expected (" << bytes.size() << " bytes)\n";
      continue;
    }
    const bool ledger = IsLedgerName(name);
    const std::string a = ledger ? LedgerRunTimesMasked(bytes) : bytes;
    const std::string b = ledger ? LedgerRunTimesMasked(other->second) : other->second;
    if (a == b) continue;
    lines << name << ": " << a.size() << " bytes, expected " << b.size()
          << ", first difference at offset " << FirstDifference(a, b) << "\n";
  }
  return lines.str();
}

}  // namespace tierlog::test
