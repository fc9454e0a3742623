// The system file system against a real scratch directory: names, error
// numbers, buffering, binary access and shared reading.
#include "platform/system_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "e2e_support.h"

namespace tierlog {
namespace {

using tierlog::testing::ScopedTempDir;

// The number of the Error that `operation` raises, or 0 when it raises none.
int RaisedNumber(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

std::string ReadAll(InputFile& file) {
  std::string text;
  char buffer[7];  // small, so that reads are repeated
  while (size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

off_t SizeOnDisk(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Runs `body` in a child process and returns its exit status (-1 when it did
// not exit normally). The child never returns into the test runner.
int RunInChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 100;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A scratch directory with a file "plain" (holding "text") and a directory "sub".
class SystemFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("plain", "text");
    dir_.Write("sub/inner", "x");
  }

  ScopedTempDir dir_;
  std::unique_ptr<FileSystem> files_ = NewSystemFileSystem();
};

TEST_F(SystemFileSystemTest, ReadsAFileInEitherModeWhateverItsCaseAndSeparators) {
  dir_.Write("logs/caller1", "10-15-91 (19:20)\r\n");
  for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.path() + "\\LOGS\\CALLER1", mode);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(*file), "10-15-91 (19:20)\r\n");
    char byte;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
  }
}

TEST_F(SystemFileSystemTest, OpenForReadingErrorNumbers) {
  struct Case {
    std::string_view what;
    std::string name;  // relative to the scratch directory unless empty
    int expected;      // 53: the open returns nullptr
  };
  const Case kCases[] = {
      {"missing file", "missing", 53},
      {"missing directory", "nodir\\missing", 76},
      {"missing directory two deep", "nodir/deeper/missing", 76},
      {"path through a regular file", "plain\\inner", 76},
      {"a directory", "sub", 75},
      {"a directory, any case", "SUB", 75},
      {"over-long name", std::string(300, 'a'), 64},
      {"NUL in the name", std::string("pla\0in", 6), 64},
  };
  for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (mode == ReadMode::kShared ? " (shared)" : ""));
      std::unique_ptr<InputFile> file;
      int raised = RaisedNumber([&] { file = files_->OpenForReading(dir_.File(c.name), mode); });
      if (c.expected == 53) {
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(file, nullptr);
      } else {
        EXPECT_EQ(raised, c.expected);
      }
    }
    EXPECT_EQ(RaisedNumber([&] { files_->OpenForReading("", mode); }), 52);
  }
}

TEST_F(SystemFileSystemTest, OpenForWritingErrorNumbers) {
  struct Case {
    std::string_view what;
    std::string name;
    int expected;
  };
  const Case kCases[] = {
      {"missing directory", "nodir\\new", 76},
      {"path through a regular file", "plain/new", 76},
      {"a directory where the file should be", "SUB", 75},
      {"over-long name", std::string(300, 'a'), 64},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaisedNumber([&] { files_->CreateForWriting(dir_.File(c.name)); }), c.expected);
    EXPECT_EQ(RaisedNumber([&] { files_->OpenForReadWrite(dir_.File(c.name)); }), c.expected);
  }
  EXPECT_EQ(RaisedNumber([&] { files_->CreateForWriting(""); }), 52);
  EXPECT_EQ(RaisedNumber([&] { files_->OpenForReadWrite(""); }), 52);
  EXPECT_EQ(dir_.Read("plain"), "text");
}

TEST_F(SystemFileSystemTest, PermissionDeniedIs75) {
  dir_.Write("locked", "secret");
  dir_.Write("closed/inside", "x");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.File("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.File("closed").c_str(), 0), 0);
  int status = RunInChild([&] {
    // Root ignores file modes: take an ordinary user's identity first.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 99;
    std::unique_ptr<FileSystem> files = NewSystemFileSystem();
    int failures = 0;
    auto expect_75 = [&](const std::function<void()>& operation) {
      if (RaisedNumber(operation) != 75) ++failures;
    };
    expect_75([&] { files->OpenForReading(dir_.File("locked"), ReadMode::kNormal); });
    expect_75([&] { files->OpenForReading(dir_.File("locked"), ReadMode::kShared); });
    expect_75([&] { files->CreateForWriting(dir_.File("locked")); });
    expect_75([&] { files->OpenForReadWrite(dir_.File("locked")); });
    expect_75([&] { files->OpenForReading(dir_.File("closed/inside"), ReadMode::kNormal); });
    expect_75([&] { files->CreateForWriting(dir_.File("closed/new")); });
    return failures;
  });
  ::chmod(dir_.File("closed").c_str(), 0755);
  EXPECT_EQ(status, 0) << "number of operations that did not raise 75 (99: no user switch)";
  EXPECT_EQ(dir_.Read("locked"), "secret");
}

TEST_F(SystemFileSystemTest, NamedPipeWithoutWriterDoesNotHangTheOpen) {
  ASSERT_EQ(::mkfifo(dir_.File("pipe").c_str(), 0644), 0);
  std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.File("PIPE"), ReadMode::kShared);
  ASSERT_NE(file, nullptr);
  char byte;
  EXPECT_EQ(file->Read(&byte, 1), 0u);  // no writer: the end at once
}

TEST_F(SystemFileSystemTest, FailedReadIs57) {
  // Offset 0 of the process's own memory is never mapped: reading it fails (EIO).
  std::unique_ptr<InputFile> file = files_->OpenForReading("/proc/self/mem", ReadMode::kNormal);
  if (file == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  char buffer[16];
  EXPECT_EQ(RaisedNumber([&] { file->Read(buffer, sizeof buffer); }), 57);
}

TEST_F(SystemFileSystemTest, NoDescriptorsLeftIs67) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need a free descriptor (a pipe), so with none
  // left they report the thrown error itself as a fault.
  GTEST_SKIP() << "not meaningful under the sanitizers";
#endif
  int status = RunInChild([&] {
    rlimit limit{32, 32};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 99;
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    std::unique_ptr<FileSystem> files = NewSystemFileSystem();
    int failures = 0;
    if (RaisedNumber([&] { files->OpenForReading(dir_.File("plain"), ReadMode::kNormal); }) != 67)
      ++failures;
    if (RaisedNumber([&] { files->CreateForWriting(dir_.File("new")); }) != 67) ++failures;
    if (RaisedNumber([&] { files->OpenForReadWrite(dir_.File("plain")); }) != 67) ++failures;
    return failures;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(SystemFileSystemTest, CreatedFileGetsTheNameAsGivenAndExistingCaseIsReused) {
  std::unique_ptr<OutputFile> created = files_->CreateForWriting(dir_.path() + "\\SUB\\Report.TXT");
  created->Write("new");
  created->Close();
  EXPECT_EQ(dir_.Read("sub/Report.TXT"), "new");

  std::unique_ptr<OutputFile> rewritten = files_->CreateForWriting(dir_.File("PLAIN"));
  rewritten->Write("x");
  rewritten->Close();
  EXPECT_EQ(dir_.Read("plain"), "x");  // truncated and rewritten
  EXPECT_FALSE(dir_.Exists("PLAIN"));
}

// The names in `directory`, sorted.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The one name in `directory` of the form TIERLOG-XXXXXX.TMP; empty when
// there is not exactly one.
std::string TemporaryName(const std::string& directory) {
  std::string found;
  int count = 0;
  for (const std::string& name : Names(directory)) {
    if (name.size() == 18 && name.starts_with("TIERLOG-") && name.ends_with(".TMP")) {
      found = name;
      ++count;
    }
  }
  return count == 1 ? found : "";
}

TEST_F(SystemFileSystemTest, OutputIsBufferedAndTakesItsNameOnlyWhenClosed) {
  std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File("report"));
  const std::string temporary = TemporaryName(dir_.path());
  ASSERT_NE(temporary, "");
  file->Write("header\r\n");
  EXPECT_EQ(SizeOnDisk(dir_.File(temporary)), 0);
  const std::string chunk(1000, 'c');
  for (int i = 0; i < 70; ++i) file->Write(chunk);
  EXPECT_EQ(SizeOnDisk(dir_.File(temporary)), 64 * 1024);  // the full buffer went out, no more
  const std::string large(200 * 1024, 'L');                // larger than the buffer
  file->Write(large);
  file->Write("end");
  EXPECT_FALSE(dir_.Exists("report"));
  file->Close();
  std::string expected = "header\r\n";
  for (int i = 0; i < 70; ++i) expected += chunk;
  expected += large + "end";
  EXPECT_EQ(dir_.Read("report"), expected);
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"plain", "report", "sub"}));
  file->Close();  // a second Close has nothing to do
  EXPECT_EQ(RaisedNumber([&] { file->Write("late"); }), 52);
}

TEST_F(SystemFileSystemTest, OutputNotClosedLeavesTheOldFileOrNone) {
  for (std::string_view name : {"plain", "PLAIN", "new"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File(name));
    file->Write(std::string(100 * 1024, 'x'));  // part of it on the disk already
    file.reset();
    EXPECT_EQ(dir_.Read("plain"), "text");
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"plain", "sub"}));
  }
}

TEST_F(SystemFileSystemTest, FailedCommitRemovesTheNewFileAndKeepsTheOld) {
  std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File("plain"));
  file->Write("new");
  // The name has become a directory before the new file could take it.
  ASSERT_EQ(::unlink(dir_.File("plain").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.File("plain").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.File("plain/inside").c_str(), 0755), 0);
  EXPECT_EQ(RaisedNumber([&] { file->Close(); }), 75);
  file.reset();
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"plain", "sub"}));
}

TEST_F(SystemFileSystemTest, ReplacedFileKeepsItsModeOwnerAndSymbolicLink) {
  ASSERT_EQ(::chmod(dir_.File("plain").c_str(), 0640), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir_.File("plain").c_str(), 65534, 65534), 0);
  }
  dir_.Write("sub/target", "old");
  ASSERT_EQ(::symlink("sub/target", dir_.File("link").c_str()), 0);
  for (std::string_view name : {"PLAIN", "link"}) {
    std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File(name));
    file->Write("new");
    file->Close();
  }
  struct stat info;
  ASSERT_EQ(::stat(dir_.File("plain").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(dir_.Read("plain"), "new");
  ASSERT_EQ(::lstat(dir_.File("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir_.Read("sub/target"), "new");
  EXPECT_EQ(Names(dir_.File("sub")), (std::vector<std::string>{"inner", "target"}));
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"link", "plain", "sub"}));
}

TEST_F(SystemFileSystemTest, FullDiskIs61AtCloseOrWhenTheBufferFills) {
  std::unique_ptr<OutputFile> small = files_->CreateForWriting("/dev/full");
  EXPECT_EQ(RaisedNumber([&] { small->Write("buffered"); }), 0);
  EXPECT_EQ(RaisedNumber([&] { small->Close(); }), 61);

  std::unique_ptr<OutputFile> large = files_->CreateForWriting("\\dev\\FULL");
  EXPECT_EQ(RaisedNumber([&] { large->Write(std::string(64 * 1024, 'x')); }), 61);
  EXPECT_EQ(RaisedNumber([&] { large->Write(std::string(100 * 1024, 'x')); }), 61);

  std::unique_ptr<BinaryFile> binary = files_->OpenForReadWrite("/dev/full");
  EXPECT_EQ(RaisedNumber([&] { binary->WriteAt(0, "x"); }), 61);
  EXPECT_EQ(RaisedNumber([&] { binary->Sync(); }), 0);  // a device: nothing to sync

  // Destroying an unclosed file on a full disk is quiet.
  EXPECT_NO_THROW({
    std::unique_ptr<OutputFile> unclosed = files_->CreateForWriting("/dev/full");
    unclosed->Write("lost");
  });
}

TEST_F(SystemFileSystemTest, BinaryFileReadsWritesAndTruncatesAtOffsets) {
  std::unique_ptr<BinaryFile> file = files_->OpenForReadWrite(dir_.path() + "\\History.DAT");
  EXPECT_TRUE(dir_.Exists("History.DAT"));
  EXPECT_EQ(file->Length(), 0);
  file->WriteAt(0, "hello");
  file->WriteAt(8, "xy");
  EXPECT_EQ(file->Length(), 10);
  char buffer[16] = {};
  ASSERT_EQ(file->ReadAt(0, buffer, 16), 10u);  // fewer at the end
  EXPECT_EQ(std::string(buffer, 10), std::string("hello\0\0\0xy", 10));
  EXPECT_EQ(file->ReadAt(10, buffer, 4), 0u);
  EXPECT_EQ(file->ReadAt(100, buffer, 4), 0u);
  file->WriteAt(1, "EL");
  file->Truncate(4);
  EXPECT_EQ(file->Length(), 4);
  EXPECT_EQ(RaisedNumber([&] { file->ReadAt(-1, buffer, 1); }), 57);
  EXPECT_EQ(RaisedNumber([&] { file->WriteAt(-1, "x"); }), 57);
  EXPECT_EQ(RaisedNumber([&] { file->Truncate(-1); }), 57);
  EXPECT_EQ(RaisedNumber([&] { file->Sync(); }), 0);
  file->Close();
  EXPECT_EQ(RaisedNumber([&] { file->Length(); }), 52);
  EXPECT_EQ(RaisedNumber([&] { file->Sync(); }), 52);
  EXPECT_EQ(dir_.Read("History.DAT"), "hELl");

  // Opening an existing file keeps its contents, whatever the case asked for.
  std::unique_ptr<BinaryFile> again = files_->OpenForReadWrite(dir_.File("HISTORY.dat"));
  EXPECT_EQ(again->Length(), 4);
  EXPECT_FALSE(dir_.Exists("HISTORY.dat"));
}

TEST_F(SystemFileSystemTest, AppendFileIsLockedAndWritesAtTheEndWhateverOthersAppend) {
  std::unique_ptr<AppendFile> log = files_->OpenForAppending(dir_.path() + "\\LOG");
  EXPECT_TRUE(dir_.Exists("LOG"));
  int other = ::open(dir_.File("LOG").c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);  // held until the log is closed
  ASSERT_EQ(::write(other, "first\r\n", 7), 7);     // a writer at offset 0 that does not lock
  log->Append("second\r\n");
  EXPECT_EQ(log->Length(), 15);
  char buffer[8] = {};
  ASSERT_EQ(log->ReadAt(9, buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "cond\r\n");
  log->Truncate(7);
  log->Append("third\r\n");
  log->Close();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(dir_.Read("LOG"), "first\r\nthird\r\n");
  EXPECT_EQ(RaisedNumber([&] { log->Append("late"); }), 52);

  EXPECT_EQ(RaisedNumber([&] { files_->OpenForAppending(dir_.File("sub")); }), 75);
  EXPECT_EQ(RaisedNumber([&] { files_->OpenForAppending(dir_.File("nodir/log")); }), 76);
  std::unique_ptr<AppendFile> full = files_->OpenForAppending("/dev/full");
  EXPECT_EQ(RaisedNumber([&] { full->Append("x"); }), 61);
}

TEST_F(SystemFileSystemTest, IdentityIsTheFileANameLeadsTo) {
  ASSERT_EQ(::symlink("plain", dir_.File("soft").c_str()), 0);
  ASSERT_EQ(::link(dir_.File("plain").c_str(), dir_.File("hard").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir_.File("dangling").c_str()), 0);
  const std::string base = dir_.path() + "\\";
  struct Case {
    std::string_view what;
    std::string a, b;
    bool same;
  };
  const Case kCases[] = {
      {"other case", "plain", "PLAIN", true},
      {"through . and ..", "plain", ".\\sub\\..\\plain", true},
      {"symbolic link", "plain", "soft", true},
      {"hard link", "plain", "HARD", true},
      {"another file", "plain", "sub\\inner", false},
      {"a directory", "sub", "SUB\\", true},
      {"new names, other case", "new.txt", "NEW.TXT", true},
      {"new names through ..", "new.txt", "sub\\..\\new.txt", true},
      {"new names, other directories", "new.txt", "sub\\new.txt", false},
      {"a new name and a file", "plain2", "plain", false},
      {"a link to nothing and its target", "dangling", "nowhere", false},
      {"a link to nothing by another case", "dangling", "DANGLING", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<FileIdentity> a = files_->IdentifyFile(base + c.a);
    std::optional<FileIdentity> b = files_->IdentifyFile(base + c.b);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(*a == *b, c.same);
  }
  // A relative name is taken from the current directory.
  std::optional<FileIdentity> relative = files_->IdentifyFile("NEW.TXT");
  std::optional<FileIdentity> dotted = files_->IdentifyFile(".\\new.txt");
  ASSERT_TRUE(relative.has_value() && dotted.has_value());
  EXPECT_EQ(*relative, *dotted);
  for (std::string name :
       {std::string(), base + "nodir\\new", base + "plain\\new", std::string("pla\0in", 6)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files_->IdentifyFile(name).has_value());
  }
}

TEST_F(SystemFileSystemTest, SharedModeReadsAFileAnotherProcessIsWriting) {
  const std::string path = dir_.File("caller");
  int to_parent[2];
  int to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The writer: holds the file open for writing while the parent reads it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char signal = 'w';
    bool ok = fd >= 0 && ::write(fd, "first\r\n", 7) == 7 &&
              ::write(to_parent[1], &signal, 1) == 1 && ::read(to_child[0], &signal, 1) == 1 &&
              ::write(fd, "second\r\n", 8) == 8 && ::write(to_parent[1], &signal, 1) == 1 &&
              ::read(to_child[0], &signal, 1) == 1;
    ::_exit(ok ? 0 : 1);
  }
  char signal = 'r';
  ASSERT_EQ(::read(to_parent[0], &signal, 1), 1);
  std::unique_ptr<InputFile> file =
      files_->OpenForReading(dir_.path() + "\\CALLER", ReadMode::kShared);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "first\r\n");
  ASSERT_EQ(::write(to_child[1], &signal, 1), 1);
  ASSERT_EQ(::read(to_parent[0], &signal, 1), 1);
  EXPECT_EQ(ReadAll(*file), "second\r\n");  // what the writer adds is seen as it comes
  ASSERT_EQ(::write(to_child[1], &signal, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);
}

}  // namespace
}  // namespace tierlog
