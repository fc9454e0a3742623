// The calls the system file system makes of the native ones, in order, over
// recorded calls: what makes a replaced file and an appended line last, what
// a failure on the way leaves, and what the lock of the replaced files does.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_file_system.h"
#include "support/expect_error.h"
#include "support/recording_native_files.h"

namespace tierlog {
namespace {

using test::NativeFault;
using test::RaisedNumber;
using test::RecordingNativeFiles;

using Calls = std::vector<std::string>;

struct Case {
  std::string what;
  std::function<void(RecordingNativeFiles*)> setup;  // before the calls are recorded
  std::function<void(FileSystem*)> act;
  Calls calls;              // every call, in order
  int raised;               // the error number the action raised; 0 for none
  std::string file, bytes;  // what the file `file` holds afterwards ("" and none: missing)
};

// Writes "new" to the report and commits it.
void ReplaceReport(FileSystem* files, const std::string& name) {
  std::unique_ptr<OutputFile> file = files->CreateForWriting(name);
  file->Write("new");
  file->Close();
}

void AppendLine(FileSystem* files, std::string_view line) {
  std::unique_ptr<AppendFile> log = files->OpenForAppending("TIERLOG.ERR");
  log->Append(line);
  log->Close();
}

// Two lines appended as one block: both, or neither once the file is cut
// back to `before`.
void AppendTwoLines(FileSystem* files, std::string_view line, size_t before) {
  std::unique_ptr<AppendFile> log = files->OpenForAppending("TIERLOG.ERR");
  try {
    log->Append(line);
    log->Append(line);
  } catch (const Error&) {
    log->CutBack(static_cast<int64_t>(before));
    throw;
  }
  log->Close();
}

auto Fault(std::string call, int nth = 1, ErrorCode error = ErrorCode::kDeviceIoError,
           size_t short_write = 0) {
  return [=](RecordingNativeFiles* native) {
    native->Inject(NativeFault{call, nth, "", error, short_write});
  };
}

// The calls of a report replaced in `in` ("" or "OUT/") up to its move, and
// those of a failure that leaves the temporary file to be removed.
Calls ReplacedUpToClose(const std::string& in) {
  return {"plan " + in + "REPORT.TXT", "create-new " + in + "TIERLOG-XXXXXX.TMP",
          "write " + in + "TIERLOG-XXXXXX.TMP 3", "sync " + in + "TIERLOG-XXXXXX.TMP",
          "close " + in + "TIERLOG-XXXXXX.TMP"};
}

Calls Joined(Calls calls, const Calls& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

const std::string kOldLog = "01-01-2026 00:00:00 an earlier line\r\n";

TEST(SystemFileSystemCalls, EachOperationMakesItsCallsInOrder) {
  auto old_report = [](RecordingNativeFiles* native) { native->AddFile("REPORT.TXT", "old"); };
  auto old_log = [](RecordingNativeFiles* native) { native->AddFile("TIERLOG.ERR", kOldLog); };
  auto both = [=](std::function<void(RecordingNativeFiles*)> a,
                  std::function<void(RecordingNativeFiles*)> b) {
    return [=](RecordingNativeFiles* native) {
      a(native);
      b(native);
    };
  };
  const std::string kLine = "01-02-2026 00:00:00 a line\r\n";
  const Case kCases[] = {
      {"a new report: written, synced, closed, moved into place, its directory synced",
       [](RecordingNativeFiles*) {}, [](FileSystem* f) { ReplaceReport(f, "REPORT.TXT"); },
       Joined(ReplacedUpToClose(""), {"move TIERLOG-XXXXXX.TMP REPORT.TXT", "sync-directory ."}), 0,
       "REPORT.TXT", "new"},
      {"a report replaced in another directory",
       [](RecordingNativeFiles* native) { native->AddFile("OUT/REPORT.TXT", "old"); },
       [](FileSystem* f) { ReplaceReport(f, "OUT\\REPORT.TXT"); },
       Joined(ReplacedUpToClose("OUT/"),
              {"move OUT/TIERLOG-XXXXXX.TMP OUT/REPORT.TXT", "sync-directory OUT"}),
       0, "OUT/REPORT.TXT", "new"},
      {"a failed sync: closed and removed, no move",
       both(old_report, Fault("sync")),
       [](FileSystem* f) { ReplaceReport(f, "REPORT.TXT"); },
       {"plan REPORT.TXT", "create-new TIERLOG-XXXXXX.TMP", "write TIERLOG-XXXXXX.TMP 3",
        "sync TIERLOG-XXXXXX.TMP fails", "drop TIERLOG-XXXXXX.TMP", "remove TIERLOG-XXXXXX.TMP"},
       57,
       "REPORT.TXT",
       "old"},
      {"a failed close: removed, no move",
       both(old_report, Fault("close")),
       [](FileSystem* f) { ReplaceReport(f, "REPORT.TXT"); },
       {"plan REPORT.TXT", "create-new TIERLOG-XXXXXX.TMP", "write TIERLOG-XXXXXX.TMP 3",
        "sync TIERLOG-XXXXXX.TMP", "close TIERLOG-XXXXXX.TMP fails", "remove TIERLOG-XXXXXX.TMP"},
       57,
       "REPORT.TXT",
       "old"},
      {"a failed move: removed", both(old_report, Fault("move", 1, ErrorCode::kPermissionDenied)),
       [](FileSystem* f) { ReplaceReport(f, "REPORT.TXT"); },
       Joined(ReplacedUpToClose(""),
              {"move TIERLOG-XXXXXX.TMP REPORT.TXT fails", "remove TIERLOG-XXXXXX.TMP"}),
       70, "REPORT.TXT", "old"},
      {"a line appended",
       old_log,
       [&](FileSystem* f) { AppendLine(f, kLine); },
       {"open-append TIERLOG.ERR", "write TIERLOG.ERR 28", "close TIERLOG.ERR"},
       0,
       "TIERLOG.ERR",
       kOldLog + kLine},
      {"a short append: cut back to the old length, then raised",
       both(old_log, Fault("write", 1, ErrorCode::kDiskFull, 10)),
       [&](FileSystem* f) { AppendLine(f, kLine); },
       {"open-append TIERLOG.ERR", "write TIERLOG.ERR 28 fails",
        "truncate TIERLOG.ERR " + std::to_string(kOldLog.size()), "drop TIERLOG.ERR"},
       61,
       "TIERLOG.ERR",
       kOldLog},
      {"a first append into a new file that fails: the file removed",
       Fault("write", 1, ErrorCode::kDiskFull, 10),
       [&](FileSystem* f) { AppendLine(f, kLine); },
       {"open-append TIERLOG.ERR new", "write TIERLOG.ERR 28 fails", "truncate TIERLOG.ERR 0",
        "remove-created TIERLOG.ERR", "drop TIERLOG.ERR"},
       61,
       "",
       ""},
      // Appends that belong together, the second of which fails: taken
      // back, a file they made removed.
      {"a later append fails: cut back to the old length",
       both(old_log, Fault("write", 2, ErrorCode::kDiskFull, 10)),
       [&](FileSystem* f) { AppendTwoLines(f, kLine, kOldLog.size()); },
       {"open-append TIERLOG.ERR", "write TIERLOG.ERR 28", "write TIERLOG.ERR 28 fails",
        "truncate TIERLOG.ERR " + std::to_string(kOldLog.size() + kLine.size()),
        "truncate TIERLOG.ERR " + std::to_string(kOldLog.size()), "drop TIERLOG.ERR"},
       61,
       "TIERLOG.ERR",
       kOldLog},
      {"a later append into a new file fails: the file removed",
       Fault("write", 2, ErrorCode::kDiskFull, 10),
       [&](FileSystem* f) { AppendTwoLines(f, kLine, 0); },
       {"open-append TIERLOG.ERR new", "write TIERLOG.ERR 28", "write TIERLOG.ERR 28 fails",
        "truncate TIERLOG.ERR 28", "truncate TIERLOG.ERR 0", "remove-created TIERLOG.ERR",
        "drop TIERLOG.ERR"},
       61,
       "",
       ""},
      {"appends synced once, a new file's directory after it",
       [](RecordingNativeFiles*) {},
       [&](FileSystem* f) {
         AppendLine(f, kLine);
         AppendLine(f, kLine);
         f->SyncAppendedFiles();
         f->SyncAppendedFiles();  // nothing more to sync
       },
       {"open-append TIERLOG.ERR new", "write TIERLOG.ERR 28", "close TIERLOG.ERR",
        "open-append TIERLOG.ERR", "write TIERLOG.ERR 28", "close TIERLOG.ERR",
        "sync-file TIERLOG.ERR", "sync-directory ."},
       0,
       "TIERLOG.ERR",
       kLine + kLine},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RecordingNativeFiles native;
    native.AddDirectory("OUT");
    c.setup(&native);
    native.MarkLasting();
    std::unique_ptr<FileSystem> files = NewSystemFileSystem(&native);
    EXPECT_EQ(RaisedNumber([&] { c.act(files.get()); }), c.raised);
    EXPECT_EQ(native.calls, c.calls);
    if (!c.file.empty()) {
      EXPECT_EQ(native.disk.Contents(c.file), c.bytes);
    } else {
      EXPECT_FALSE(native.disk.Contents("TIERLOG.ERR").has_value());
    }
    // No temporary file is left behind.
    for (const auto& [directory, names] : native.disk.directories) {
      for (const auto& [name, file] : names) EXPECT_FALSE(name.starts_with("TIERLOG-")) << name;
    }
  }
}

// The lock of the history and the report: one lock file in each directory,
// taken in the same order by every run, and under it the temporary files of
// this program's form removed, and nothing else.
TEST(SystemFileSystemCalls, LockIsTakenPerDirectoryAndClearsWhatEarlierRunsLeft) {
  RecordingNativeFiles native;
  native.AddFile("HIST/HIST.DAT", "history");
  native.AddFile("REPORT.TXT", "report");
  const std::vector<std::string> left = {"TIERLOG-ab12CD.TMP", "HIST/TIERLOG-000000.TMP"};
  const std::vector<std::string> kept = {"TIERLOG-ab12C.TMP",      "TIERLOG-ab12CDE.TMP",
                                         "TIERLOG-ab-2CD.TMP",     "tierlog-ab12cd.tmp",
                                         "TIERLOG-ab12CD.TXT",     "XTIERLOG-ab12CD.TMP",
                                         "TIERLOG-ab12CD.TMP.TMP", "OUT/TIERLOG-ab12CD.TMP"};
  // Files of the run under names of that form: kept, by what the names lead
  // to.
  const std::vector<std::string> own = {"TIERLOG-CONFIG.TMP", "HIST/TIERLOG-LOG001.TMP"};
  for (const std::string& name : left) native.AddFile(name, "left");
  for (const std::string& name : kept) native.AddFile(name, "kept");
  for (const std::string& name : own) native.AddFile(name, "own");
  native.MarkLasting();
  std::unique_ptr<FileSystem> files = NewSystemFileSystem(&native);

  native.lock_held_elsewhere = true;
  std::unique_ptr<OutputLock> lock =
      files->LockForReplacing({"HIST\\HIST.DAT", "REPORT.TXT", "NODIR\\REPORT.TXT", ".\\x"},
                              {".\\TIERLOG-CONFIG.TMP", "HIST\\TIERLOG-LOG001.TMP", "NOT.THERE"});
  EXPECT_FALSE(lock->Take(0));
  EXPECT_FALSE(lock->Take(30));  // waits, then gives up
  for (const std::string& name : left) EXPECT_TRUE(native.disk.Contents(name)) << name;
  native.lock_held_elsewhere = false;
  EXPECT_TRUE(lock->Take(0));
  EXPECT_TRUE(lock->Take(0));  // held already: nothing more happens
  const Calls& calls = native.calls;
  // A name that cannot be replaced takes no lock; two names in one directory
  // take one.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 6),
            (Calls{"plan HIST/HIST.DAT", "open-lock HIST/TIERLOG.LCK", "plan REPORT.TXT",
                   "open-lock TIERLOG.LCK", "plan NODIR/REPORT.TXT", "plan x"}));
  EXPECT_EQ(calls[6], "open-lock TIERLOG.LCK");
  EXPECT_EQ(calls[7], "drop TIERLOG.LCK");
  // Tried until the wait was over, then taken in the order of the lock
  // files (the one made first first), and only then the directories cleared.
  const Calls taken = {
      "lock HIST/TIERLOG.LCK",          "lock TIERLOG.LCK", "list HIST",
      "remove HIST/TIERLOG-XXXXXX.TMP", "list .",           "remove TIERLOG-XXXXXX.TMP"};
  ASSERT_GE(calls.size(), 8 + 2 + taken.size());
  const size_t tries = calls.size() - 8 - taken.size();
  EXPECT_EQ(Calls(calls.begin() + 8, calls.begin() + 8 + static_cast<ptrdiff_t>(tries)),
            Calls(tries, "lock HIST/TIERLOG.LCK busy"));
  EXPECT_EQ(Calls(calls.end() - static_cast<ptrdiff_t>(taken.size()), calls.end()), taken);
  for (const std::string& name : left) EXPECT_FALSE(native.disk.Contents(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(native.disk.Contents(name), "kept") << name;
  for (const std::string& name : own) EXPECT_EQ(native.disk.Contents(name), "own") << name;
  EXPECT_EQ(native.disk.Contents("HIST/HIST.DAT"), "history");
  EXPECT_EQ(native.disk.Contents("REPORT.TXT"), "report");
  lock.reset();
  EXPECT_EQ(Calls(native.calls.end() - 2, native.calls.end()),
            (Calls{"drop HIST/TIERLOG.LCK", "drop TIERLOG.LCK"}));
}

// A lock file that cannot be used is never passed over: Take() raises 75
// before any lock is tried or anything removed, and says which file and why.
TEST(SystemFileSystemCalls, LockFileThatCannotBeUsedIsRefusedNotPassedOver) {
  const struct {
    NativeFault fault;
    UnusableLockFile::Why why;
  } kCases[] = {
      {{"open-lock", 1, "HIST/TIERLOG.LCK", ErrorCode::kPathFileAccessError},
       UnusableLockFile::kCannotOpen},
      {{"lock", 1, "HIST/TIERLOG.LCK", ErrorCode::kPathFileAccessError},
       UnusableLockFile::kCannotLock},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault.call);
    RecordingNativeFiles native;
    native.AddFile("HIST/HIST.DAT", "history");
    native.AddFile("TIERLOG-ab12CD.TMP", "left");
    native.Inject(c.fault);
    std::unique_ptr<FileSystem> files = NewSystemFileSystem(&native);
    std::unique_ptr<OutputLock> lock =
        files->LockForReplacing({"REPORT.TXT", "HIST\\HIST.DAT"}, {});
    EXPECT_EQ(RaisedNumber([&] { lock->Take(0); }), 75);
    ASSERT_TRUE(lock->Unusable().has_value());
    EXPECT_EQ(lock->Unusable()->path, "HIST/TIERLOG.LCK");
    EXPECT_EQ(lock->Unusable()->why, c.why);
    EXPECT_EQ(native.disk.Contents("TIERLOG-ab12CD.TMP"), "left");
  }
}

}  // namespace
}  // namespace tierlog
