// The program drawn live on a real terminal: it runs in a tmux pane of 80 by
// 25, and what the pane shows is compared row by row with the screen expected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/version.h"
#include "console/cp437.h"
#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kRows = 25;
const std::string kTitleRow = "Caller Log Security Level Report " + std::string(kVersionText) +
                              std::string(17 - kVersionText.size(), ' ') +
                              "Copyright 2026 TIERLOG authors";
// What the pane's shell writes once the program has ended.
constexpr std::string_view kDoneMark = "DONE";
constexpr milliseconds kWaitLimit{10000};

struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs `argv` (no shell) with stdin and stderr on /dev/null; stdout is
// captured when `capture`, else /dev/null. The pipe is close-on-exec so that
// the tmux server, which the client forks, cannot hold it open.
CommandResult RunCommand(const std::vector<std::string>& argv, bool capture) {
  CommandResult result;
  int fds[2] = {-1, -1};
  if (capture && ::pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(capture ? fds[1] : null, 1);
    ::dup2(null, 2);
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (capture) {
    ::close(fds[1]);
    char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

bool TmuxInstalled() { return RunCommand({"tmux", "-V"}, false).status == 0; }

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

using Screen = std::vector<std::string>;

// A tmux server of its own (its socket in a scratch directory) with one
// detached 80-by-25 session that runs the program in `directory` and then
// writes kDoneMark. The server is killed when the object goes.
class TmuxRun {
 public:
  // `rows`: the pane's height. `term`: TERM for the program when not empty.
  TmuxRun(const std::string& directory, const std::vector<std::string>& args, int rows = kRows,
          std::string_view term = "")
      : socket_(socket_dir_.File("tmux.sock")) {
    std::string command = ShellQuoted(TIERLOG_BINARY);
    if (!term.empty()) command = "TERM=" + ShellQuoted(term) + " " + command;
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    command += "; echo " + std::string(kDoneMark) + "; sleep 30";
    started_ = Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows),
                     "-s", "t", "-c", directory, command},
                    false)
                   .status == 0;
  }
  ~TmuxRun() { Tmux({"kill-server"}, false); }
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  bool started() const { return started_; }

  // The pane's rows, trailing blanks trimmed by tmux.
  Screen Capture() const {
    Screen rows;
    std::string text = Tmux({"capture-pane", "-p", "-t", "t"}, true).out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }

  // The pane's rows with the colours of each cell (capture-pane -e).
  std::string CaptureWithColours() const {
    return Tmux({"capture-pane", "-e", "-p", "-t", "t"}, true).out;
  }

  // Polls the pane until `done` holds for it or kWaitLimit has passed; gives
  // the last capture either way.
  Screen WaitFor(const std::function<bool(const Screen&)>& done) const {
    auto limit = steady_clock::now() + kWaitLimit;
    Screen screen = Capture();
    while (!done(screen) && steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(10));
      screen = Capture();
    }
    return screen;
  }

  // Waits until the shell has written kDoneMark after the program.
  Screen WaitUntilDone() const {
    return WaitFor([](const Screen& screen) {
      for (const std::string& row : screen) {
        if (row == kDoneMark) return true;
      }
      return false;
    });
  }

 private:
  CommandResult Tmux(std::vector<std::string> args, bool capture) const {
    // -u: the pane's bytes are UTF-8 whatever the locale of the test.
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
    return RunCommand(args, capture);
  }

  ScopedTempDir socket_dir_;
  std::string socket_;
  bool started_ = false;
};

// The expected pane: `rows` (row 1 first) and kDoneMark on the row after the
// last of them, the rest of the 25 rows empty.
Screen PaneWithDone(Screen rows) {
  rows.emplace_back(kDoneMark);
  rows.resize(kRows);
  return rows;
}

void ExpectScreen(const Screen& actual, const Screen& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(actual[row], expected[row]) << "row " << row + 1;
  }
}

std::string Indented(std::string_view text) { return std::string(14, ' ') + std::string(text); }

// Rows 1 to 11 of the status screen for `log`, without history.
Screen StatusRows(std::string_view log) {
  return {
      std::string(kTitleRow),
      "",
      "Processing: " + std::string(log),
      "File Sharing is OFF",
      "",
      "For report: REPORT.TXT",
      "Title: Test board",
      "ASCII Text File",
      "",
      "Configuration: TIERLOG.CFG",
      "Defined Subcategories:  1",
  };
}

Screen Extended(Screen rows, int first_row, const Screen& more) {
  rows.resize(static_cast<size_t>(first_row - 1));
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// `rows` followed by the rows that `line` (ASCII) takes on the 80-column pane.
Screen WithWrappedLine(Screen rows, std::string_view line) {
  for (size_t start = 0; start < line.size(); start += 80)
    rows.emplace_back(line.substr(start, 80));
  return rows;
}

TEST(TerminalScreen, FinalScreenStaysAndTheShellGoesOnBelowIt) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  const std::string final_row = Indented("10-15-91 (19:20)  processed to:   10-16-91 (08:05)");
  const std::string nothing_read = Indented(std::string(18, ' ') + "processed to:");
  struct Case {
    const char* name;
    std::string items;              // configuration lines after the title
    std::vector<std::string> logs;  // CALLER1 to CALLER3, empty: missing
    Screen expected;                // the program's rows
    std::string end_line;           // then the line on stderr, {DIR} the directory
  };
  const std::string c1 = Call("10-15-91 (19:20)", 10, 25);
  const std::string c2 = Call("10-15-91 (23:10)", 10, 5);
  const std::string c3 = Call("10-16-91 (08:05)", 10, 7);
  const std::vector<Case> cases = {
      {"three logs with history",
       "&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       {c1, c2, c3},
       Extended(StatusRows("CALLER3"), 12,
                {"Historical Accumulation: HIST.DAT", "", "", Indented("Reading historical data:"),
                 Indented(std::string(18, ' ') + "accumulated to: No Data"), final_row}),
       ""},
      // The first draw shows the not-found row of CALLER1; the last screen
      // must have wiped it.
      // The line on stderr follows the final screen.
      {"first log missing",
       "10 Users\r\n*Members\r\n",
       {"", c1, c3},
       Extended(StatusRows("CALLER3"), 17, {final_row}),
       "tierlog: caller log \"CALLER1\" not found (looked for in \"{DIR}\"): its calls are not "
       "in this report; report written; see TIERLOG.ERR"},
      {"nothing read",
       "10 Users\r\n*Members\r\n",
       {"", "", ""},
       Extended(StatusRows("CALLER3"), 13,
                {Indented("ERROR: CALLER3 not found!"), "", "", "", nothing_read,
                 Indented("*** Aborting -- No caller file(s) processed ***")}),
       "tierlog: no caller log processed: \"CALLER1\", \"CALLER2\" and \"CALLER3\" not found "
       "(looked for in \"{DIR}\"); nothing written; see TIERLOG.ERR"},
      {"configuration warnings",
       "10 Users\r\n*Members\r\n20 Extra\r\n",
       {c1, c2, Call("10-16-91 (08:05)", 30, 7)},
       Extended(StatusRows("CALLER3"), 17,
                {final_row, std::string(19, ' ') + "*** Undefined Security Levels Found ***",
                 std::string(14, ' ') + "*** Missing last Subcategory Total Definition ***"}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", "CALLER,1,2,3\r\nREPORT.TXT\r\n@Test board\r\n" + c.items);
    for (size_t i = 0; i < c.logs.size(); ++i) {
      if (!c.logs[i].empty()) dir.Write("CALLER" + std::to_string(i + 1), c.logs[i]);
    }
    TmuxRun run(dir.path(), {});
    ASSERT_TRUE(run.started());
    std::string end_line = c.end_line;
    if (size_t at = end_line.find("{DIR}"); at != std::string::npos) {
      end_line.replace(at, 5, std::filesystem::canonical(dir.path()).string());
    }
    ExpectScreen(run.WaitUntilDone(), PaneWithDone(WithWrappedLine(c.expected, end_line)));
  }
}

TEST(TerminalScreen, NoMinutesEndingAndItsStderrLineLeaveTheShellOnRow23) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1",
            "*****\r\n10-15-91 (19:20) Node 1  JOHN DOE\r\n      Caller Security: 10\r\n");
  TmuxRun run(dir.path(), {});
  ASSERT_TRUE(run.started());
  ExpectScreen(
      run.WaitUntilDone(),
      PaneWithDone(WithWrappedLine(
          Extended(StatusRows("CALLER1"), 17,
                   {
                       Indented("10-15-91 (19:20)  processed to:   10-15-91 (19:20)"),
                       "",
                       "     *** Unable to accumulate time - no time used entries found ***",
                       "               I was looking for:       Minutes Used:",
                   }),
          "tierlog: no minutes found (looked for lines beginning with \"      Minutes "
          "Used:\"); nothing written")));
}

// A named pipe that the test holds open for writing (and reading, so that
// opening it never blocks); the program reads it as a caller log and sees
// its end only when the test closes it.
class LogPipe {
 public:
  explicit LogPipe(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) == 0) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    }
  }
  ~LogPipe() { Close(); }
  LogPipe(const LogPipe&) = delete;
  LogPipe& operator=(const LogPipe&) = delete;

  bool open() const { return fd_ >= 0; }
  // Writes all of `bytes` as the program reads them; false when the program
  // has not taken them within kWaitLimit.
  bool Write(std::string_view bytes) {
    auto limit = steady_clock::now() + kWaitLimit;
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<size_t>(written));
        continue;
      }
      if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (steady_clock::now() >= limit) return false;
      pollfd ready = {fd_, POLLOUT, 0};
      ::poll(&ready, 1, 10);
    }
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A run in tmux whose one caller log is a pipe that the test feeds.
class PipedLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
    dir_.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n");
    log_ = std::make_unique<LogPipe>(dir_.File("CALLER1"));
    ASSERT_TRUE(log_->open());
    run_ = std::make_unique<TmuxRun>(dir_.path(), std::vector<std::string>{});
    ASSERT_TRUE(run_->started());
  }

  ScopedTempDir dir_;
  std::unique_ptr<LogPipe> log_;
  std::unique_ptr<TmuxRun> run_;
};

TEST_F(PipedLogTest, ProgressRowMovesAndTheFinalScreenIsExact) {
  LogPipe& log = *log_;
  TmuxRun& run = *run_;

  // The log arrives in bursts of 32768 calls (131072 lines, many reads of
  // the scanner, each of which reports progress), the calls of a burst all
  // of one minute, so that whichever of its lines is drawn shows the same
  // row 17. Each burst is sent more than the redraw interval after the
  // previous one (the first: the status screen) showed, so it is drawn when
  // it is reported, however fast the build reads it.
  const std::vector<std::string> stamps = {"10-01-91 (08:00)", "10-02-91 (12:30)",
                                           "10-03-91 (23:59)"};
  const std::string first = stamps.front();
  const Screen status = StatusRows("CALLER1");
  run.WaitFor([&status](const Screen& rows) {
    return rows.size() >= status.size() && rows[10] == status[10];
  });
  std::this_thread::sleep_for(milliseconds(80));
  for (const std::string& stamp : stamps) {
    SCOPED_TRACE(stamp);
    std::string burst;
    for (int i = 0; i < 32768; ++i) burst += Call(stamp, 10, i % 60);
    ASSERT_TRUE(log.Write(burst));
    const std::string progress = Indented(first + "  processing to:  " + stamp);
    Screen screen = run.WaitFor(
        [&progress](const Screen& rows) { return rows.size() >= 17 && rows[16] == progress; });
    // While the log is being read: the status screen and the progress row,
    // nothing below it yet.
    Screen expected = Extended(StatusRows("CALLER1"), 17, {progress});
    expected.resize(kRows);
    ExpectScreen(screen, expected);
    std::this_thread::sleep_for(milliseconds(80));
  }
  log.Close();
  ExpectScreen(run.WaitUntilDone(),
               PaneWithDone(Extended(StatusRows("CALLER1"), 17,
                                     {Indented(first + "  processed to:   " + stamps.back())})));
}

TEST_F(PipedLogTest, StatusScreenShowsWhileASlowLogIsRead) {
  LogPipe& log = *log_;
  TmuxRun& run = *run_;
  // Two calls, then the log stays open: the status screen shows at once.
  ASSERT_TRUE(log.Write(Call("10-01-91 (08:00)", 10, 5) + Call("10-01-91 (09:00)", 10, 5)));
  const Screen status = StatusRows("CALLER1");
  Screen shown = run.WaitFor([&status](const Screen& rows) {
    return rows.size() >= status.size() && rows[10] == status[10];
  });
  ASSERT_GE(shown.size(), status.size());
  for (size_t row = 0; row < status.size(); ++row) EXPECT_EQ(shown[row], status[row]) << row + 1;
  // A call trickles in later: the progress row follows it.
  std::this_thread::sleep_for(milliseconds(80));
  ASSERT_TRUE(log.Write(Call("10-01-91 (10:00)", 10, 5)));
  const std::string progress = Indented("10-01-91 (08:00)  processing to:  10-01-91 (10:00)");
  Screen screen = run.WaitFor(
      [&progress](const Screen& rows) { return rows.size() >= 17 && rows[16] == progress; });
  Screen expected = Extended(StatusRows("CALLER1"), 17, {progress});
  expected.resize(kRows);
  ExpectScreen(screen, expected);
  log.Close();
  run.WaitUntilDone();
}

TEST(TerminalScreen, BytesOfTheConfigurationNeverActOnTheTerminal) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  ScopedTempDir dir;
  // Escape sequences that would clear the screen, home the cursor, ring the
  // bell and go back a character, were they passed through.
  dir.Write("TIERLOG.CFG",
            "CALLER1\r\nREPORT.TXT\r\n\"@A\x1b[2J\x1b[1;1HB\x07\x08\r\n\x7f\x80\xb0\xe9\xffZ\"\r\n"
            "10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  TmuxRun run(dir.path(), {});
  ASSERT_TRUE(run.started());
  Screen expected = Extended(StatusRows("CALLER1"), 17,
                             {Indented("10-15-91 (19:20)  processed to:   10-15-91 (19:20)")});
  expected[6] =
      "Title: A\u2190[2J\u2190[1;1HB\u2022\u25d8\u266a\u25d9\u2302\u00c7\u2591\u0398\u00a0Z";
  ExpectScreen(run.WaitUntilDone(), PaneWithDone(expected));
}

// A cell of a pane captured with its colours, as the SGR numbers tmux writes
// (39 and 49: the terminal's own colours).
struct Cell {
  char32_t glyph = U' ';
  int foreground = 39;
  int background = 49;
  bool dim = false;
};
using CellRow = std::vector<Cell>;

void ApplySgr(int code, Cell* pen) {
  if (code == 0) {
    *pen = Cell();
  } else if (code == 2) {
    pen->dim = true;
  } else if (code == 22) {
    pen->dim = false;
  } else if ((code >= 30 && code <= 37) || code == 39 || (code >= 90 && code <= 97)) {
    pen->foreground = code;
  } else if ((code >= 40 && code <= 47) || code == 49 || (code >= 100 && code <= 107)) {
    pen->background = code;
  } else {
    ADD_FAILURE() << "unexpected SGR " << code;
  }
}

// The rows of `capture-pane -e -p` output.
std::vector<CellRow> ParseColourCapture(std::string_view text) {
  std::vector<CellRow> rows(1);
  Cell pen;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b) {
      size_t end = text.find('m', i);
      if (end == std::string_view::npos || text[i + 1] != '[') {
        ADD_FAILURE() << "unexpected sequence at " << i;
        break;
      }
      std::string params(text.substr(i + 2, end - i - 2));
      size_t start = 0;
      while (start <= params.size()) {
        size_t stop = params.find(';', start);
        if (stop == std::string::npos) stop = params.size();
        ApplySgr(stop > start ? std::stoi(params.substr(start, stop - start)) : 0, &pen);
        start = stop + 1;
      }
      i = end + 1;
    } else {
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
      for (size_t k = 1; k < length && i + k < text.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      Cell cell = pen;
      cell.glyph = code;
      rows.back().push_back(cell);
      i += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// A row as text with its colours in braces wherever they change: "{93;40}"
// before a yellow-on-black glyph, ";2" added when dim. Blanks show the
// colours of no cell, and trailing blanks are left out (tmux trims them).
std::string Described(const CellRow& row) {
  std::string out;
  std::string blanks;
  std::string colours;
  for (const Cell& cell : row) {
    if (cell.glyph == U' ') {
      blanks += ' ';
      continue;
    }
    out += blanks;
    blanks.clear();
    std::string now = "{" + std::to_string(cell.foreground) + ";" +
                      std::to_string(cell.background) + (cell.dim ? ";2}" : "}");
    if (now != colours) out += now;
    colours = now;
    char32_t code = cell.glyph;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The terminal colours of the text-mode palette 0 to 15 (the background
// numbers are 10 more).
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// What the screen shows at the end for a display file that uses colour
// codes, the macros and CR LF only, worked out the plain way: every code
// read in turn, "@CLS@" dropping the rows so far, "@WAIT@" (at the start of
// a line) a dim "-- more --" row. Without `colours`, every cell is in the
// terminal's own colours.
std::vector<CellRow> ScreenOf(std::string_view file, bool colours) {
  std::vector<CellRow> rows;
  CellRow row;
  Cell pen;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t i = 0;
  while (i < file.size()) {
    std::string_view rest = file.substr(i);
    if (rest.size() >= 4 && rest.starts_with("@X") && hex(rest[2]) >= 0 && hex(rest[3]) >= 0) {
      if (colours) {
        pen.foreground = kForegroundSgr[hex(rest[3])];
        pen.background = kForegroundSgr[hex(rest[2])] + 10;
      }
      i += 4;
    } else if (rest.starts_with("@CLS@")) {
      rows.clear();
      row.clear();
      i += 5;
    } else if (rest.starts_with("@PON@")) {
      i += 5;
    } else if (rest.starts_with("@POFF@")) {
      i += 6;
    } else if (rest.starts_with("@WAIT@")) {
      EXPECT_TRUE(row.empty());
      Cell dim;
      dim.dim = colours;
      for (char c : std::string_view("-- more --")) {
        dim.glyph = static_cast<char32_t>(c);
        row.push_back(dim);
      }
      rows.push_back(row);
      row.clear();
      i += 6;
      if (file.substr(i).starts_with("\r\n")) i += 2;
    } else if (rest.starts_with("\r\n")) {
      rows.push_back(row);
      row.clear();
      i += 2;
    } else {
      Cell cell = pen;
      cell.glyph = Cp437CodePoint(static_cast<unsigned char>(file[i]));
      row.push_back(cell);
      ++i;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// Compares the pane with `expected` and kDoneMark, in the terminal's own
// colours, on the row after it; the rest of the pane must be blank.
void ExpectColourScreen(std::string_view capture, std::vector<CellRow> expected) {
  CellRow done;
  for (char c : kDoneMark) {
    Cell cell;
    cell.glyph = static_cast<char32_t>(c);
    done.push_back(cell);
  }
  expected.push_back(done);
  std::vector<CellRow> actual = ParseColourCapture(capture);
  size_t rows = std::max(actual.size(), expected.size());
  for (size_t row = 0; row < rows; ++row) {
    std::string want = row < expected.size() ? Described(expected[row]) : "";
    std::string got = row < actual.size() ? Described(actual[row]) : "";
    EXPECT_EQ(got, want) << "row " << row + 1;
  }
}

TEST(TerminalView, SampleColourReportShowsItsLastPageInColour) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  ScopedTempDir dir;
  WriteSampleColourReport(dir);
  const std::string report = dir.Read("SECURITY.RPT");
  // The last page: the row left empty by the line end after "@CLS@", 23
  // rows of the Time section and "-- more --"; the pane is taller than 25
  // rows so that kDoneMark after them does not scroll the page.
  std::vector<CellRow> page = ScreenOf(report, true);
  ASSERT_EQ(page.size(), 25u);
  TmuxRun run(dir.path(), {"--view", "SECURITY.RPT"}, 30);
  ASSERT_TRUE(run.started());
  run.WaitUntilDone();
  std::string capture = run.CaptureWithColours();
  ExpectColourScreen(capture, page);
  // Spot checks of the colours, should the model above be wrong with them.
  std::vector<CellRow> shown = ParseColourCapture(capture);
  ASSERT_GE(shown.size(), 25u);
  EXPECT_TRUE(Described(shown[1]).starts_with("{93;40}Distribution of Calls - Time "));
  EXPECT_NE(Described(shown[3]).find("{96;40}Minutes/Call"), std::string::npos);
  EXPECT_EQ(Described(shown[24]), "{39;49;2}-- more --");
}

// A row for each background, each holding the 16 foregrounds, then a row of
// bytes that would act on a terminal were they passed through.
std::string EveryAttributeFile() {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string file;
  for (char background : kHex) {
    for (char foreground : kHex) file += std::string("@X") + background + foreground + foreground;
    file += "\r\n";
  }
  return file +
         "@X07A\x1b[2J\x1b[1;1HB\x07\x08\x9b"
         "2JZ@X1E";
}

TEST(TerminalView, EveryAttributeHasItsColoursAndTheColoursEndReset) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  ScopedTempDir dir;
  const std::string file = EveryAttributeFile();
  dir.Write("ATTRS.TXT", file);
  TmuxRun run(dir.path(), {"--view", "ATTRS.TXT"});
  ASSERT_TRUE(run.started());
  run.WaitUntilDone();
  std::vector<CellRow> expected = ScreenOf(file, true);
  ASSERT_EQ(expected.size(), 17u);
  ExpectColourScreen(run.CaptureWithColours(), expected);
}

TEST(TerminalView, DumbTerminalGetsPlainText) {
  if (!TmuxInstalled()) TIERLOG_SKIP_WITHOUT("tmux is not installed");
  ScopedTempDir dir;
  const std::string file = EveryAttributeFile();
  dir.Write("ATTRS.TXT", file);
  TmuxRun run(dir.path(), {"--view", "ATTRS.TXT"}, kRows, "dumb");
  ASSERT_TRUE(run.started());
  run.WaitUntilDone();
  ExpectColourScreen(run.CaptureWithColours(), ScreenOf(file, false));
}

}  // namespace
}  // namespace tierlog::test
