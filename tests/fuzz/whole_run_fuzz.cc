// Fuzzes a whole run in a fresh scratch directory: the input holds the
// command switches, the configuration, the history file and the caller logs,
// separated by the four bytes FF FE FD FC. Every run must end with status 0,
// 1, 2 or 3, leave only well-formed lines in TIERLOG.ERR, leave the
// configuration and the caller logs as they were, and write nothing to stderr
// that a terminal would act on: "tierlog: " lines exactly when the status is
// not 0. A dry run of the same tail first must leave every file of the
// directory as it was and end as the real run then does: its status, its
// report on stdout, the real run's error-log lines and end lines on stderr
// (saying that nothing was written).
// A crash, a sanitizer report or an exception escaping the run is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/ascii_case.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "config/config_data.h"
#include "config/config_reader.h"
#include "fuzz/fuzz_check.h"
#include "platform/environment.h"
#include "run/driver.h"
#include "run/dry_run.h"
#include "run/log_list.h"

using tierlog::fuzz::Check;

namespace {

constexpr std::string_view kSeparator = "\xff\xfe\xfd\xfc";
constexpr size_t kMaxLogs = 8;

std::vector<std::string_view> Split(std::string_view input) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = input.find(kSeparator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + kSeparator.size());
  }
}

// Names the run may use: plain names in the scratch directory, never a path
// that could reach a file outside it.
bool IsPlainName(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

// The program's own files, whose names the fuzzed ones must not take.
bool IsProgramFile(std::string_view name) {
  return tierlog::EqualIgnoringAsciiCase(name, "TIERLOG.CFG") ||
         tierlog::EqualIgnoringAsciiCase(name, "TIERLOG.ERR");
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadStream(std::ifstream& in) {
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadStream(in);
}

// Every file of `dir` by name, with its bytes.
std::map<std::string, std::string> Contents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    contents[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return contents;
}

// Error-log lines without the date and time that begin each: two runs write
// them at different moments.
std::string WithoutStamps(std::string_view lines) {
  constexpr size_t kStampSize = 20;
  std::string bodies;
  while (!lines.empty()) {
    size_t end = lines.find("\r\n");
    end = end == std::string_view::npos ? lines.size() : end + 2;
    std::string_view line = lines.substr(0, end);
    bodies += line.substr(std::min(kStampSize, line.size()));
    lines.remove_prefix(end);
  }
  return bodies;
}

// The lines of `text`, each without its line feed.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether the lines at the end of a dry run's stderr `dry` are the real
// run's `real` as a dry run gives them: an end line or a notice the same up
// to what the run wrote, which a dry run's says is nothing; a line of a run
// that did not start (a refused command line) the same. *before takes what
// comes before them in `dry` (the error-log lines).
bool SameEndLines(std::string_view dry, std::string_view real, std::string_view* before) {
  constexpr std::string_view kDryWritten = "; nothing written (a dry run)";
  const std::vector<std::string_view> real_lines = LinesOf(real);
  const std::vector<std::string_view> dry_lines = LinesOf(dry);
  if (dry_lines.size() < real_lines.size()) return false;
  const size_t first = dry_lines.size() - real_lines.size();
  for (size_t i = 0; i < real_lines.size(); ++i) {
    std::string_view line = dry_lines[first + i];
    // A run that never started wrote nothing and says nothing of it.
    if (line == real_lines[i] && line.find(" written") == std::string_view::npos) continue;
    if (!line.ends_with(kDryWritten)) return false;
    line.remove_suffix(kDryWritten.size());
    if (!real_lines[i].starts_with(std::string(line) + "; ")) return false;
  }
  *before = first < dry_lines.size()
                ? dry.substr(0, static_cast<size_t>(dry_lines[first].data() - dry.data()))
                : dry;
  return true;
}

// Each line of the error log: "MM-DD-YYYY HH:MM:SS " and a body, ended by CR LF.
void CheckErrorLog(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string text = ReadStream(in);
  Check(text.size() >= 2 && text.ends_with("\r\n"));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    Check(end != std::string::npos);
    std::string_view line(text.data() + start, end - start);
    Check(line.size() > 20 && line[2] == '-' && line[5] == '-' && line[10] == ' ' &&
          line[13] == ':' && line[16] == ':' && line[19] == ' ');
    start = end + 2;
  }
}

// What the run wrote to stderr: UTF-8 without a control code other than the
// line feed (no C0, DEL or C1 code point), whole lines, each beginning
// "tierlog: ", and lines other than those of an unwritable error log exactly
// when the status is not 0.
void CheckStderr(std::string_view text, int status) {
  for (size_t i = 0; i < text.size();) {
    auto byte = [&](size_t k) {
      return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k]));
    };
    uint32_t lead = byte(0);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 0 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    Check(length > 0 && i + length <= text.size());
    for (size_t k = 1; k < length; ++k) Check((byte(k) & 0xC0) == 0x80);
    uint32_t code = lead;
    if (length == 2) code = (lead & 0x1F) << 6 | (byte(1) & 0x3F);
    if (length == 3) code = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    Check(code == '\n' || (code >= 32 && code != 127 && !(code >= 0x80 && code < 0xA0)));
    i += length;
  }
  Check(text.empty() || text.ends_with('\n'));
  constexpr std::string_view kFallback = "tierlog: the error log ";
  std::string_view last;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    last = text.substr(start, end - start);
    Check(last.starts_with("tierlog: "));
    start = end + 1;
  }
  if (status == 0) {
    Check(last.empty() || last.starts_with(kFallback));
  } else {
    Check(!last.empty() && !last.starts_with(kFallback));
  }
}

// The system's files and clock, with stdout that is not a terminal and goes
// nowhere, and stderr kept for the checks.
class FuzzEnvironment : public tierlog::Environment {
 public:
  tierlog::FileSystem* Files() override { return system_->Files(); }
  bool StdoutIsTerminal() override { return false; }
  bool WriteStdout(std::string_view) override { return true; }
  void WriteStderr(std::string_view bytes) override { err.append(bytes); }
  bool WriteStdoutBytes(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  void WriteStderrBytes(std::string_view bytes) override { err.append(bytes); }
  tierlog::DateTime LocalNow() override { return system_->LocalNow(); }
  int64_t MonotonicMilliseconds() override { return system_->MonotonicMilliseconds(); }
  std::string LookupDirectory(std::string_view name) override {
    return system_->LookupDirectory(name);
  }
  void ChangeDirectory(std::string_view name) override { system_->ChangeDirectory(name); }
  bool IsDirectory(std::string_view name) override { return system_->IsDirectory(name); }
  int ScanThreads() override { return system_->ScanThreads(); }

  std::string out;  // what was written as bytes: a dry run's report
  std::string err;

 private:
  std::unique_ptr<tierlog::Environment> system_ = tierlog::NewSystemEnvironment();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts =
      Split(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parts.size() < 2) return 0;

  std::string tail;
  for (char c : parts[0].substr(0, 16)) {
    if (std::string_view("/SFGsfg ").find(c) != std::string_view::npos) tail.push_back(c);
  }
  std::string_view config_text = parts[1];

  // The names the configuration gives, read as the run will read them.
  tierlog::ConfigData config;
  bool config_read = true;
  {
    tierlog::StringSource source(config_text);
    std::string text = tierlog::ReadAllText(&source);
    try {
      tierlog::ReadConfiguration(text, &config);
    } catch (const tierlog::Error&) {
      config_read = false;  // the run ends before it opens any named file
    }
  }
  std::vector<std::string> logs;
  if (config_read) {
    if (config.log_list.find_first_of("/\\") != std::string::npos) return 0;
    if (!IsPlainName(config.report_name)) return 0;
    if (!config.history_name.empty() && !IsPlainName(config.history_name)) return 0;
    tierlog::LogListWalker walker(config.log_list);
    std::string name;
    while (logs.size() < kMaxLogs && walker.Next(&name)) logs.push_back(name);
  }

  // Under the system's temporary directory (TMPDIR, else /tmp).
  std::string pattern = (std::filesystem::temp_directory_path() / "tierlog-fuzz-XXXXXX").string();
  Check(::mkdtemp(pattern.data()) != nullptr);
  std::filesystem::path dir(pattern);
  std::filesystem::path previous = std::filesystem::current_path();
  WriteFile(dir / "TIERLOG.CFG", config_text);
  std::set<std::string> written;
  if (config_read && !config.history_name.empty() && !IsProgramFile(config.history_name) &&
      parts.size() > 2 && !parts[2].empty()) {
    WriteFile(dir / config.history_name, parts[2]);
    written.insert(config.history_name);
  }
  std::vector<std::pair<std::string, std::string_view>> inputs = {{"TIERLOG.CFG", config_text}};
  for (size_t i = 0; i < logs.size() && 3 + i < parts.size(); ++i) {
    if (!IsPlainName(logs[i]) || logs[i].empty() || IsProgramFile(logs[i]) ||
        !written.insert(logs[i]).second) {
      continue;
    }
    WriteFile(dir / logs[i], parts[3 + i]);
    // A name the system refuses (too long) makes no file to compare.
    std::error_code refused;
    if (std::filesystem::exists(dir / logs[i], refused)) inputs.emplace_back(logs[i], parts[3 + i]);
  }

  const std::map<std::string, std::string> before = Contents(dir);
  std::filesystem::current_path(dir);
  FuzzEnvironment dry;
  int dry_status = tierlog::RunTierlog("--dry-run " + tail, &dry);
  std::filesystem::current_path(previous);
  Check(Contents(dir) == before);

  std::filesystem::current_path(dir);
  FuzzEnvironment env;
  int status = tierlog::RunTierlog(tail, &env);
  std::filesystem::current_path(previous);
  CheckStderr(env.err, status);
  Check(status == 0 || status == 1 || status == 2 || status == 3);
  // A not-found line holds a log name as it stands, CR and LF included.
  if (!config_read || config.log_list.find_first_of("\r\n") == std::string::npos) {
    CheckErrorLog(dir / "TIERLOG.ERR");
  }

  Check(dry_status == status);
  std::string_view lines;
  Check(SameEndLines(dry.err, env.err, &lines));
  // The dry run's stderr has the lines the real run appends, as text; a
  // Ctrl-Z in a log name is cut off by the next line appended to the file.
  if (!config_read ||
      config.log_list.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string::npos) {
    Check(WithoutStamps(lines) ==
          WithoutStamps(tierlog::ShownAsText(ReadFile(dir / "TIERLOG.ERR"))));
  }
  // The report is written whole, with notices (3) or without (0).
  if (status == 0 || status == 3) Check(dry.out == ReadFile(dir / config.report_name));
  // Neither the report nor the history is ever written over an input.
  for (const auto& [name, bytes] : inputs) Check(ReadFile(dir / name) == bytes);
  std::filesystem::remove_all(dir);
  return 0;
}
