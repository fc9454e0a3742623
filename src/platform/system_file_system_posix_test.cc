// The system file system on POSIX: permissions, special files, links,
// locks, descriptor limits and a file read while another process writes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/system_file_system.h"
#include "support/expect_error.h"
#include "support/required_tools.h"
#include "support/scoped_temp_dir.h"
#include "support/system_files.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::NamesIn;
using test::RaisedNumber;
using test::ReadAll;
using test::ScopedTempDir;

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

class SystemFileSystemPosixTest : public test::SystemFilesTest {};

TEST_F(SystemFileSystemPosixTest, PermissionDeniedIs75) {
  dir_.Write("locked", "secret");
  dir_.Write("closed/inside", "x");
  dir_.Write("fixed/report", "old");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.File("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.File("closed").c_str(), 0), 0);
  // A report that may be written in a directory where no new file may be
  // made: its replacement cannot be put together beside it.
  ASSERT_EQ(::chmod(dir_.File("fixed/report").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.File("fixed").c_str(), 0555), 0);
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
    expect_75([&] { files->CreateBinaryForWriting(dir_.File("locked")); });
    expect_75([&] { files->CheckForWriting(dir_.File("locked")); });
    expect_75([&] { files->OpenForAppending(dir_.File("locked")); });
    expect_75([&] { files->CreateForWriting(dir_.File("fixed/report")); });
    expect_75([&] { files->OpenForReading(dir_.File("closed/inside"), ReadMode::kNormal); });
    expect_75([&] { files->CreateForWriting(dir_.File("closed/new")); });
    expect_75([&] { files->CheckForWriting(dir_.File("closed/new")); });
    return failures;
  });
  ::chmod(dir_.File("closed").c_str(), 0755);
  ::chmod(dir_.File("fixed").c_str(), 0755);
  ::chmod(dir_.File("locked").c_str(), 0644);  // so that a test run by its owner reads it
  EXPECT_EQ(status, 0) << "number of operations that did not raise 75 (99: no user switch)";
  EXPECT_EQ(dir_.Read("locked"), "secret");
  EXPECT_EQ(NamesIn(dir_.File("fixed")), (std::set<std::string>{"report"}));
}

TEST_F(SystemFileSystemPosixTest, NamedPipeWithoutWriterDoesNotHangTheOpen) {
  ASSERT_EQ(::mkfifo(dir_.File("pipe").c_str(), 0644), 0);
  std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.File("PIPE"), ReadMode::kShared);
  ASSERT_NE(file, nullptr);
  char byte;
  EXPECT_EQ(file->Read(&byte, 1), 0u);  // no writer: the end at once
}

TEST_F(SystemFileSystemPosixTest, FailedReadIs57) {
  // Offset 0 of the process's own memory is never mapped: reading it fails (EIO).
  std::unique_ptr<InputFile> file = files_->OpenForReading("/proc/self/mem", ReadMode::kNormal);
  if (file == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  char buffer[16];
  ExpectError(57, [&] { file->Read(buffer, sizeof buffer); });
}

TEST_F(SystemFileSystemPosixTest, NoDescriptorsLeftIs67) {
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
    if (RaisedNumber([&] { files->OpenForBinaryReading(dir_.File("plain")); }) != 67) ++failures;
    return failures;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(SystemFileSystemPosixTest, FullDiskIs61AtCloseOrWhenTheBufferFills) {
  std::unique_ptr<OutputFile> small = files_->CreateForWriting("/dev/full");
  EXPECT_NO_THROW(small->Write("buffered"));
  ExpectError(61, [&] { small->Close(); });

  std::unique_ptr<OutputFile> large = files_->CreateForWriting("\\dev\\FULL");
  ExpectError(61, [&] { large->Write(std::string(64 * 1024, 'x')); });
  ExpectError(61, [&] { large->Write(std::string(100 * 1024, 'x')); });

  std::unique_ptr<OutputFile> binary = files_->CreateBinaryForWriting("/dev/full");
  binary->Write("x");
  ExpectError(61, [&] { binary->Close(); });

  std::unique_ptr<AppendFile> log = files_->OpenForAppending("/dev/full");
  ExpectError(61, [&] { log->Append("x"); });

  // Destroying an unclosed file on a full disk is quiet.
  EXPECT_NO_THROW({
    std::unique_ptr<OutputFile> unclosed = files_->CreateForWriting("/dev/full");
    unclosed->Write("lost");
  });
}

TEST_F(SystemFileSystemPosixTest, OffsetsBeyondFourGigabytes) {
  // A sparse file where the system has them.
  test::ExpectOffsetsBeyondFourGigabytes(files_.get(), dir_.File("far"));
}

TEST_F(SystemFileSystemPosixTest, ReplacedFileKeepsItsModeOwnerAndSymbolicLink) {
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
  EXPECT_EQ(NamesIn(dir_.File("sub")), (std::set<std::string>{"inner", "target"}));
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"link", "plain", "sub"}));
}

TEST_F(SystemFileSystemPosixTest, DevicesAreWrittenInPlaceAndLinksToNothingMadeWhole) {
  ASSERT_EQ(::mkfifo(dir_.File("pipe").c_str(), 0644), 0);
  int reader = ::open(dir_.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<OutputFile> piped = files_->CreateForWriting(dir_.File("PIPE"));
  piped->Write("through");
  piped->Close();
  char buffer[16] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
  ::close(reader);

  // The file a link to nothing names is made beside where it will be, and
  // appears whole; the link stays.
  ASSERT_EQ(::symlink("made", dir_.File("sub/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("sub/dangling", dir_.File("chain").c_str()), 0);
  std::unique_ptr<OutputFile> linked = files_->CreateForWriting(dir_.File("chain"));
  linked->Write("made");
  EXPECT_EQ(NamesIn(dir_.File("sub")).size(), 3u);  // dangling, inner and the temporary file
  EXPECT_FALSE(dir_.Exists("sub/made"));
  linked->Close();
  EXPECT_EQ(dir_.Read("sub/made"), "made");
  EXPECT_EQ(NamesIn(dir_.File("sub")), (std::set<std::string>{"dangling", "inner", "made"}));
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"chain", "pipe", "plain", "sub"}));
}

TEST_F(SystemFileSystemPosixTest, AppendFileIsLockedAndWritesAtTheEndWhateverOthersWrite) {
  std::unique_ptr<AppendFile> log = files_->OpenForAppending(dir_.File("LOG"));
  int other = ::open(dir_.File("LOG").c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);  // held until the log is closed
  ASSERT_EQ(::write(other, "first\r\n", 7), 7);     // a writer at offset 0 that does not lock
  log->Append("second\r\n");
  log->Close();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(dir_.Read("LOG"), "first\r\nsecond\r\n");
}

// In a sticky directory that every user may write, a link is followed to
// write only when it belongs to the user running or to the directory's
// owner; every other way there goes as before. Root gives links away
// (lchown) to build them.
TEST_F(SystemFileSystemPosixTest, WritesFollowNoLinkAnotherUserPutInASharedStickyDirectory) {
  if (::geteuid() != 0) TIERLOG_SKIP_WITHOUT("needs root, to give links to another user");
  constexpr uid_t kOther = 65534;
  auto directory = [&](const std::string& name, mode_t mode, uid_t owner) {
    ASSERT_EQ(::mkdir(dir_.File(name).c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir_.File(name).c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(dir_.File(name).c_str(), mode), 0);
  };
  auto link = [&](const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), dir_.File(name).c_str()), 0);
    ASSERT_EQ(::lchown(dir_.File(name).c_str(), owner, owner), 0);
  };
  directory("shared", 01777, 0);       // as /tmp
  directory("theirs", 01777, kOther);  // sticky, shared, of the other user
  directory("group", 01775, 0);        // sticky, not every user's
  directory("open", 0777, 0);          // every user's, not sticky
  dir_.Write("target", "root's file");
  link("../target", "shared/other", kOther);
  link("../target", "shared/mine", 0);
  link("../target", "theirs/other", kOther);
  link("../target", "group/other", kOther);
  link("../target", "open/other", kOther);
  link("../shared/other", "open/hop", 0);  // a chain whose second link is refused
  link("../open", "shared/dir", kOther);   // a directory on the way
  link("../sub", "open/dir", kOther);
  struct Case {
    std::string name;
    std::string refused;  // the link reported; empty: none
  };
  const Case kCases[] = {
      {"shared/other", "shared/other"},
      {"shared/mine", ""},
      {"theirs/other", ""},
      {"group/other", ""},
      {"open/other", ""},
      {"open/hop", "shared/other"},
      {"shared/dir/NEW", "shared/dir"},
      {"open/dir/NEW", ""},
      {"SHARED/OTHER", "shared/other"},  // a DOS-style name in another case
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<RefusedLink> refused = files_->FindRefusedLink(dir_.File(c.name));
    if (c.refused.empty()) {
      EXPECT_FALSE(refused.has_value()) << refused->link;
      continue;
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->link, dir_.File(c.refused));
    EXPECT_EQ(refused->directory, dir_.File("shared"));
    EXPECT_EQ(refused->owner, kOther);
    ExpectError(75, [&] { files_->CreateForWriting(dir_.File(c.name)); });
    ExpectError(75, [&] { files_->CheckForWriting(dir_.File(c.name)); });
    ExpectError(75, [&] { files_->OpenForAppending(dir_.File(c.name)); });
    // Reads follow it.
    if (!c.name.ends_with("NEW")) {
      EXPECT_NE(files_->OpenForReading(dir_.File(c.name), ReadMode::kNormal), nullptr);
    }
  }
  EXPECT_EQ(dir_.Read("target"), "root's file");
  EXPECT_FALSE(dir_.Exists("sub/NEW"));
}

TEST_F(SystemFileSystemPosixTest, IdentityFollowsLinksAsTheOpensDoWhetherOrNotTheTargetExists) {
  ASSERT_EQ(::symlink("plain", dir_.File("soft").c_str()), 0);
  ASSERT_EQ(::link(dir_.File("plain").c_str(), dir_.File("hard").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir_.File("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dangling", dir_.File("chain").c_str()), 0);
  // A relative link is taken from its own directory, not the current one.
  ASSERT_EQ(::symlink("../nowhere", dir_.File("sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("inner", dir_.File("sub/beside").c_str()), 0);
  ASSERT_EQ(::symlink((dir_.path() + "/sub/later").c_str(), dir_.File("absolute").c_str()), 0);
  struct Case {
    std::string_view what;
    std::string a, b;
    bool same;
  };
  const Case kCases[] = {
      {"symbolic link", "plain", "soft", true},
      {"hard link", "plain", "HARD", true},
      {"a link to nothing and its target", "dangling", "nowhere", true},
      {"a link to nothing and its target in other case", "dangling", "NOWHERE", true},
      {"a chain of links to nothing", "chain", "nowhere", true},
      {"a link to nothing from a subdirectory", "sub/up", "nowhere", true},
      {"a link in a subdirectory to a file there", "sub/beside", "sub/inner", true},
      {"an absolute link to nothing", "absolute", "sub/later", true},
      {"a link to nothing and its own name", "dangling", "sub/dangling", false},
      {"links to different names", "dangling", "absolute", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::SameFile(files_.get(), dir_.File(c.a), dir_.File(c.b)), c.same);
  }
  // A loop of links leads nowhere, as its open fails.
  ASSERT_EQ(::symlink("loop2", dir_.File("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", dir_.File("loop2").c_str()), 0);
  EXPECT_FALSE(files_->IdentifyFile(dir_.File("loop1")).has_value());
}

TEST_F(SystemFileSystemPosixTest, SharedModeReadsAFileAnotherProcessIsWriting) {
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
