// The system file system on Windows: the sharing modes of a caller log that a
// node holds open and of the error log, the lock of the error log, reports
// replaced whole or written to a device, read-only files, drives, names
// beyond ASCII and offsets beyond 32 bits.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_file_system.h"
#include "support/expect_error.h"
#include "support/scoped_temp_dir.h"
#include "support/system_files.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::RaisedNumber;
using test::ReadAll;
using test::ScopedTempDir;

// Runs the FileSystem that NewSystemFileSystem returns against real files in a scratch directory,
// with raw Win32 handles standing in for the other programs. Every test starts with a CALLER1
// holding one line. A Holder takes a file with a chosen access and share mode, and the test then
// checks whether a FileSystem call succeeds or raises 70, 75 or 68. Written output is read back
// from disk, past the class under test. Scopes and Close calls carry meaning here, since a handle
// blocks others until it is gone.
std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

// A handle of another program (a board node) on an existing file.
class Holder {
 public:
  // OPEN_EXISTING makes a missing file an error instead of creating it, so a successful Holder
  // also proves that the file was there.
  Holder(const std::string& path, DWORD access, DWORD share)
      : handle_(::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(ok() ? 0 : ::GetLastError()) {}
  // A failed open leaves INVALID_HANDLE_VALUE, which is not a handle to close. Leaving the scope
  // is what gives up the share mode, so tests use blocks to end a hold.
  ~Holder() {
    if (ok()) ::CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Why the open failed; 0 when it did not.
  DWORD error() const { return error_; }
  // Needs a Holder opened with GENERIC_WRITE. It seeks to the end on each call, so the bytes land
  // after whatever others wrote in the meantime, and a short write counts as failure.
  bool Append(std::string_view bytes) {
    DWORD written = 0;
    return ::SetFilePointer(handle_, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
  }

 private:
  // Must stay declared before error_: members are initialised in declaration order, and error_
  // calls ok() and GetLastError on the result of this open.
  HANDLE handle_;
  DWORD error_;
};

// FILE_SHARE_DELETE is left out, so a file held this way can be read and written by others but not
// deleted or renamed.
constexpr DWORD kDenyNone = FILE_SHARE_READ | FILE_SHARE_WRITE;

class SystemFileSystemWin32Test : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("CALLER1", "first\r\n"); }

  std::string Log() const { return dir_.File("CALLER1"); }

  ScopedTempDir dir_;
  std::unique_ptr<FileSystem> files_ = NewSystemFileSystem();
};

TEST_F(SystemFileSystemWin32Test, NormalOpenIsDenyWriteAndSharedOpenIsDenyNone) {
  struct Case {
    std::string_view holder;
    DWORD access;
    DWORD share;
    bool normal_reads;  // else the normal open raises 70
    bool shared_reads;  // else the shared open raises 70
  };
  // Windows checks both directions: the new access against the share mode already held, and the
  // access already held against the new share mode. In the first row the node shares everything,
  // yet the normal open fails because it denies the writing the node already has. In the fourth
  // row the holder only reads, so that denial clashes with nothing.
  const Case kCases[] = {
      {"a node writing, sharing all", GENERIC_WRITE, kDenyNone, false, true},
      {"a node writing, others may read", GENERIC_WRITE, FILE_SHARE_READ, false, true},
      {"a node writing, sharing nothing", GENERIC_WRITE, 0, false, false},
      {"a reader that denies writing", GENERIC_READ, FILE_SHARE_READ, true, true},
      {"a reader that shares all", GENERIC_READ, kDenyNone, true, true},
      {"a reader that shares nothing", GENERIC_READ, 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.holder);
    Holder node(Log(), c.access, c.share);
    ASSERT_TRUE(node.ok());
    for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
      SCOPED_TRACE(mode == ReadMode::kShared ? "shared" : "normal");
      const bool reads = mode == ReadMode::kShared ? c.shared_reads : c.normal_reads;
      // Declared inside the mode loop, so the handle of the normal open is gone before the shared
      // open is tried, while the node keeps its own.
      std::unique_ptr<InputFile> file;
      int raised = RaisedNumber([&] { file = files_->OpenForReading(Log(), mode); });
      if (reads) {
        EXPECT_EQ(raised, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(*file), "first\r\n");
      } else {
        EXPECT_EQ(raised, 70);
      }
    }
  }
}

TEST_F(SystemFileSystemWin32Test, WhileTheLogIsReadANodeMayWriteItOnlyInSharedMode) {
  for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
    SCOPED_TRACE(mode == ReadMode::kShared ? "shared" : "normal");
    std::unique_ptr<InputFile> file = files_->OpenForReading(Log(), mode);
    ASSERT_NE(file, nullptr);
    Holder node(Log(), GENERIC_WRITE, kDenyNone);
    // The node shares reading and writing, so a refusal can only come from the share mode of the
    // reader that was there first.
    EXPECT_EQ(node.error(), mode == ReadMode::kShared ? DWORD{0} : DWORD{ERROR_SHARING_VIOLATION});
  }
}

TEST_F(SystemFileSystemWin32Test, SharedReadSeesWhatTheNodeAppends) {
  Holder node(Log(), GENERIC_WRITE, kDenyNone);
  ASSERT_TRUE(node.ok());
  std::unique_ptr<InputFile> file = files_->OpenForReading(Log(), ReadMode::kShared);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "first\r\n");
  ASSERT_TRUE(node.Append("second\r\n"));
  // Only the new bytes come back: the reader keeps its position, and having met the end of the
  // file once does not stop it from reading on.
  EXPECT_EQ(ReadAll(*file), "second\r\n");
}

TEST_F(SystemFileSystemWin32Test, WritingAFileAnotherProgramHoldsIs70) {
  // Share mode 0 refuses every further open for reading or writing, though this holder itself only
  // reads.
  Holder node(Log(), GENERIC_READ, 0);
  ASSERT_TRUE(node.ok());
  ExpectError(70, [&] { files_->CreateForWriting(Log()); });
  ExpectError(70, [&] { files_->CreateBinaryForWriting(Log()); });
}

TEST_F(SystemFileSystemWin32Test, WrittenFilesMayBeReadMeanwhile) {
  std::unique_ptr<OutputFile> report = files_->CreateForWriting(dir_.File("REPORT"));
  report->Write("text");
  report->Close();
  // The first report was closed to put REPORT on disk, which the reader needs because a Holder
  // never creates a file. This second one stays open while the reader tries.
  std::unique_ptr<OutputFile> again = files_->CreateForWriting(dir_.File("REPORT"));
  Holder reader(dir_.File("REPORT"), GENERIC_READ, kDenyNone);
  EXPECT_TRUE(reader.ok());
}

TEST_F(SystemFileSystemWin32Test, ReadOnlyFileIs75ForWritingAndStillReads) {
  dir_.Write("LOCKED", "kept");
  ASSERT_TRUE(::SetFileAttributesW(Wide(dir_.File("LOCKED")).c_str(), FILE_ATTRIBUTE_READONLY));
  {
    // Probes whether the attribute has any effect here. The inner block closes this handle before
    // the checks below, where it would otherwise cause a sharing error in place of 75.
    Holder writer(dir_.File("LOCKED"), GENERIC_WRITE, kDenyNone);
    if (writer.ok()) GTEST_SKIP() << "the read-only attribute is not enforced here (wine as root)";
  }
  ExpectError(75, [&] { files_->CreateForWriting(dir_.File("LOCKED")); });
  ExpectError(75, [&] { files_->CreateBinaryForWriting(dir_.File("LOCKED")); });
  std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.File("LOCKED"), ReadMode::kNormal);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "kept");
  // Closed before the attribute is cleared. Windows refuses to delete a read-only file, so leaving
  // the attribute set would hinder removal of the directory.
  file.reset();
  ::SetFileAttributesW(Wide(dir_.File("LOCKED")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SystemFileSystemWin32Test, DriveThatDoesNotExistIs68) {
  const DWORD drives = ::GetLogicalDrives();
  char letter = 0;
  for (char candidate = 'Y'; candidate >= 'D'; --candidate) {
    // Bit 0 stands for A, so Y is tested as bit 24. The first clear bit, going down from Y to D,
    // gives a letter without a drive.
    if ((drives & (1u << (candidate - 'A'))) == 0) {
      letter = candidate;
      break;
    }
  }
  if (letter == 0) GTEST_SKIP() << "every drive letter is in use";
  const std::string name = std::string(1, letter) + ":\\PCB\\CALLER1";
  ExpectError(68, [&] { files_->OpenForReading(name, ReadMode::kNormal); });
  ExpectError(68, [&] { files_->CreateForWriting(name); });
}

TEST_F(SystemFileSystemWin32Test, DriveLettersAndBothSeparatorsName) {
  // The scratch directory's own drive, written with "/" and "\" mixed.
  std::string name = dir_.path();
  // Guards the index below and requires a path that starts with a drive, not a network share.
  ASSERT_GE(name.size(), 3u);
  ASSERT_EQ(name[1], ':');
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::unique_ptr<InputFile> file =
      files_->OpenForReading(name + "\\caller1", ReadMode::kNormal);  // any case
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "first\r\n");
}

TEST_F(SystemFileSystemWin32Test, NamesBeyondAsciiAreUtf8OrTheOemCodePage) {
  // C3 89 is the UTF-8 form of U+00C9, the character expected in the name on disk. The R after it
  // is no hex digit, so the escape ends where it should.
  std::unique_ptr<OutputFile> utf8 = files_->CreateForWriting(dir_.File("CALL\xc3\x89R.LOG"));
  utf8->Write("u");
  utf8->Close();
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(Wide(dir_.path())) / L"CALL\u00c9R.LOG"));

  // 0x90 is a UTF-8 continuation byte with no lead byte before it, which makes the name invalid as
  // UTF-8 and forces the OEM reading.
  const std::string oem_name = "CALL\x90R.LOG";  // not UTF-8
  // Given an explicit length, MultiByteToWideChar writes no terminator. The name has 10 bytes, so
  // the zeroed array of 16 still ends in one.
  wchar_t oem_wide[16] = {};
  ASSERT_GT(::MultiByteToWideChar(CP_OEMCP, 0, oem_name.data(), static_cast<int>(oem_name.size()),
                                  oem_wide, 16),
            0);
  std::unique_ptr<OutputFile> oem = files_->CreateForWriting(dir_.File(oem_name));
  oem->Write("o");
  oem->Close();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Wide(dir_.path())) / oem_wide));
  std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.File(oem_name), ReadMode::kNormal);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "o");
}

TEST_F(SystemFileSystemWin32Test, PathLongerThanTheClassicLimitOpens) {
  std::string deep = dir_.path();
  // Each pass adds a separator and 50 letters, so six passes add 306 characters. That exceeds
  // MAX_PATH (260) however short the scratch path is, while each single name stays within the
  // usual limit of 255.
  for (int i = 0; i < 6; ++i) deep += "\\" + std::string(50, static_cast<char>('a' + i));
  ASSERT_GT(deep.size(), size_t{MAX_PATH});
  std::filesystem::create_directories(std::filesystem::path(Wide(deep)));
  std::unique_ptr<OutputFile> out = files_->CreateForWriting(deep + "\\REPORT.TXT");
  out->Write("deep");
  out->Close();
  std::unique_ptr<InputFile> in = files_->OpenForReading(deep + "/report.txt", ReadMode::kShared);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "deep");
}

TEST_F(SystemFileSystemWin32Test, OffsetsBeyondFourGigabytes) {
  // The file is made sparse first where the file system can, so that no
  // gigabytes of zeros are written.
  const std::string path = dir_.File("FAR");
  dir_.Write("FAR", "");
  // Opened with share mode 0, so it has to be closed before the helper opens the same path.
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // DeviceIoControl needs this pointer when no OVERLAPPED is passed. Its result is not checked,
  // because a file that cannot be sparse still serves the test.
  DWORD ignored = 0;
  ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  ::CloseHandle(handle);
  test::ExpectOffsetsBeyondFourGigabytes(files_.get(), path);
}

// The names in the scratch directory.
std::set<std::string> NamesIn(const ScopedTempDir& dir) {
  // A set makes comparisons independent of the order in which the directory is listed.
  // Subdirectories appear by name but are not entered.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Wide(dir.path()))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST_F(SystemFileSystemWin32Test, ErrorLogMayBeWrittenByOthersWhileARunAppends) {
  std::unique_ptr<AppendFile> log = files_->OpenForAppending(dir_.File("TIERLOG.ERR"));
  log->Append("run\r\n");
  {
    // Another program appending as a shell's ">>" does, while the run holds it.
    Holder other(dir_.File("TIERLOG.ERR"), GENERIC_WRITE, kDenyNone);
    ASSERT_TRUE(other.ok()) << other.error();
    ASSERT_TRUE(other.Append("other\r\n"));
  }
  log->Append("again\r\n");  // at the end, after the other program's line
  log->Close();
  EXPECT_EQ(dir_.Read("TIERLOG.ERR"), "run\r\nother\r\nagain\r\n");
}

TEST_F(SystemFileSystemWin32Test, ErrorLogIsHeldByOneAppenderAtATime) {
  std::unique_ptr<AppendFile> first = files_->OpenForAppending(dir_.File("TIERLOG.ERR"));
  // Atomic because the second thread sets it while the main thread polls it.
  std::atomic<bool> second_open{false};
  std::thread second([&] {
    // The name differs from the first only in case, so the wait must follow the file and not the
    // spelling.
    std::unique_ptr<AppendFile> log = files_->OpenForAppending(dir_.File("tierlog.err"));
    second_open = true;
    log->Append("second\r\n");
    log->Close();
  });
  // However long the first holds it, the second waits.
  for (int i = 0; i < 200; ++i) {
    first->Append("f");
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, which
    // terminates the program.
    EXPECT_FALSE(second_open);
  }
  first->Append("\r\n");
  // Must come before the join, since the second thread cannot finish until the first appender lets
  // go.
  first->Close();
  second.join();
  EXPECT_EQ(dir_.Read("TIERLOG.ERR"), std::string(200, 'f') + "\r\nsecond\r\n");
}

TEST_F(SystemFileSystemWin32Test, ReportIsReplacedWholeAndADeviceWrittenInPlace) {
  dir_.Write("REPORT.TXT", "old");
  std::unique_ptr<OutputFile> report = files_->CreateForWriting(dir_.File("report.txt"));
  report->Write("new");
  // Taken before Close, when the new text sits in a temporary file beside the report and the old
  // report is still intact.
  std::set<std::string> meanwhile = NamesIn(dir_);
  EXPECT_EQ(meanwhile.size(), 3u);  // CALLER1, REPORT.TXT and the temporary file
  EXPECT_EQ(dir_.Read("REPORT.TXT"), "old");
  report->Close();
  EXPECT_EQ(dir_.Read("REPORT.TXT"), "new");
  // The temporary file is gone, and the report keeps its spelling on disk although it was opened
  // in lower case.
  EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"CALLER1", "REPORT.TXT"}));

  // A report that another program holds against writing is refused before
  // anything is written.
  {
    // Sharing only reading is enough to bring on the 70. The listing after this block shows that
    // the refused call left no temporary file.
    Holder reader(dir_.File("REPORT.TXT"), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.ok());
    ExpectError(70, [&] { files_->CreateForWriting(dir_.File("REPORT.TXT")); });
  }
  EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"CALLER1", "REPORT.TXT"}));

  std::unique_ptr<OutputFile> device = files_->CreateForWriting("NUL");
  device->Write("gone");
  EXPECT_NO_THROW(device->Close());
}

TEST_F(SystemFileSystemWin32Test, IdentityOfNamesByDriveAndDirectory) {
  // The scratch directory by its full name with "/" and the drive letter in
  // the other case, and by a name relative to the current directory.
  std::string other = dir_.path();
  for (char& c : other) {
    if (c == '\\') c = '/';
  }
  // 0x20 is the ASCII case bit, so C (0x43) becomes c (0x63) and the reverse.
  other[0] = static_cast<char>(other[0] ^ 0x20);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so the old one is put back after the loop.
  std::filesystem::current_path(Wide(dir_.path()));
  // NEW.TXT does not exist, so an identity has to be found for a file not yet created as well.
  for (std::string_view name : {"CALLER1", "NEW.TXT"}) {
    SCOPED_TRACE(name);
    std::optional<FileIdentity> full = files_->IdentifyFile(dir_.File(name));
    std::optional<FileIdentity> mixed = files_->IdentifyFile(other + "/" + std::string(name));
    std::optional<FileIdentity> relative = files_->IdentifyFile(name);
    ASSERT_TRUE(full && mixed && relative);
    EXPECT_EQ(*full, *mixed);
    EXPECT_EQ(*full, *relative);
  }
  std::filesystem::current_path(previous);
  EXPECT_NE(*files_->IdentifyFile(dir_.File("CALLER1")), *files_->IdentifyFile(dir_.File("NEW")));
}

TEST_F(SystemFileSystemWin32Test, LockOfReplacedFilesIsHeldByOneRunAtATime) {
  const std::vector<std::string> names = {dir_.File("REPORT.TXT")};
  std::unique_ptr<OutputLock> first = files_->LockForReplacing(names, {});
  ASSERT_TRUE(first->Take(0));
  // A separate FileSystem object plays the second run inside the same process.
  std::unique_ptr<FileSystem> other_run = NewSystemFileSystem();
  std::unique_ptr<OutputLock> second = other_run->LockForReplacing(names, {});
  EXPECT_FALSE(second->Take(0));
  EXPECT_FALSE(second->Take(60));  // waits, then gives up
  // Destroying the lock object releases the lock, so the next Take succeeds at once.
  first.reset();
  EXPECT_TRUE(second->Take(0));
  EXPECT_TRUE(dir_.Exists("TIERLOG.LCK"));
}

TEST_F(SystemFileSystemWin32Test, LockClearsTheTemporaryFilesEarlierRunsLeftAndNothingElse) {
  // Of the four names only this one is removed: six characters between "TIERLOG-" and ".TMP", and
  // a plain file. The next has five, the third goes on after ".TMP", and the last fits but is a
  // directory.
  dir_.Write("TIERLOG-a1B2c3.TMP", "left");
  dir_.Write("TIERLOG-a1B2c.TMP", "kept");
  dir_.Write("TIERLOG-a1B2c3.TMP.BAK", "kept");
  std::filesystem::create_directory(Wide(dir_.File("TIERLOG-dir000.TMP")));
  std::unique_ptr<OutputLock> lock = files_->LockForReplacing({dir_.File("REPORT.TXT")}, {});
  ASSERT_TRUE(lock->Take(0));
  EXPECT_EQ(NamesIn(dir_),
            (std::set<std::string>{"CALLER1", "TIERLOG-a1B2c.TMP", "TIERLOG-a1B2c3.TMP.BAK",
                                   "TIERLOG-dir000.TMP", "TIERLOG.LCK"}));
}

// Symbolic links need a privilege on Windows (or developer mode), and wine
// makes none; without them the test is skipped.
TEST_F(SystemFileSystemWin32Test, LinkToAFileNotThereYetIsThatFileAndStaysALink) {
  const std::wstring link = Wide(dir_.File("R.TXT"));
  // Looked up, as Windows XP has none and its headers declare none.
  using MakeLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  // GetProcAddress yields null where the function is absent. The cast through void (*)() is the
  // form that GCC accepts without a function-type warning.
  auto make_link = reinterpret_cast<MakeLink>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
  if (make_link == nullptr) GTEST_SKIP() << "this Windows has no symbolic links";
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Windows versions that do not know the flag reject the call, hence the second try without it.
  // The relative target is resolved from the link's own directory.
  if (!make_link(link.c_str(), L"TARGET.TXT", kUnprivileged)) {
    make_link(link.c_str(), L"TARGET.TXT", 0);
  }
  // The attributes of the link itself, which leads nowhere yet.
  if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  // Neither name leads to a file yet, so the identity has to come from following the link by name,
  // and the target is spelled in the other case.
  std::optional<FileIdentity> linked = files_->IdentifyFile(dir_.File("R.TXT"));
  std::optional<FileIdentity> target = files_->IdentifyFile(dir_.File("target.txt"));
  ASSERT_TRUE(linked && target);
  EXPECT_EQ(*linked, *target);
  std::unique_ptr<OutputFile> report = files_->CreateForWriting(dir_.File("R.TXT"));
  report->Write("through the link");
  report->Close();
  EXPECT_EQ(dir_.Read("TARGET.TXT"), "through the link");
  // GetFileAttributesW does not follow links, so the reparse bit is present only while R.TXT is
  // still a link.
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link was replaced";
}

}  // namespace
}  // namespace tierlog
