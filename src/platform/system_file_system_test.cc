// The system file system against a real scratch directory, as every system
// must behave: names, error numbers, buffering and binary access.
#include "platform/system_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "file_test_support.h"
#include "scoped_temp_dir.h"

namespace tierlog {
namespace {

using tierlog::testing::RaisedNumber;
using tierlog::testing::ReadAll;
using tierlog::testing::ScopedTempDir;

int64_t SizeOnDisk(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// The names in `directory` with the case they have on disk.
std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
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
      {"NUL in the name", std::string("ne\0w", 4), 64},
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

TEST_F(SystemFileSystemTest, CreatedFileGetsTheNameAsGivenAndExistingCaseIsReused) {
  std::unique_ptr<OutputFile> created = files_->CreateForWriting(dir_.path() + "\\SUB\\Report.TXT");
  created->Write("new");
  created->Close();
  EXPECT_EQ(NamesIn(dir_.File("sub")), (std::set<std::string>{"Report.TXT", "inner"}));
  EXPECT_EQ(dir_.Read("sub/Report.TXT"), "new");

  std::unique_ptr<OutputFile> rewritten = files_->CreateForWriting(dir_.File("PLAIN"));
  rewritten->Write("x");
  rewritten->Close();
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "sub"}));
  EXPECT_EQ(dir_.Read("plain"), "x");  // truncated and rewritten
}

TEST_F(SystemFileSystemTest, OutputIsBufferedUntilFullOrClosed) {
  const std::string path = dir_.File("report");
  std::unique_ptr<OutputFile> file = files_->CreateForWriting(path);
  file->Write("header\r\n");
  EXPECT_EQ(SizeOnDisk(path), 0);
  const std::string chunk(1000, 'c');
  for (int i = 0; i < 70; ++i) file->Write(chunk);
  EXPECT_EQ(SizeOnDisk(path), 64 * 1024);    // the full buffer went out, no more
  const std::string large(200 * 1024, 'L');  // larger than the buffer
  file->Write(large);
  file->Write("end");
  file->Close();
  std::string expected = "header\r\n";
  for (int i = 0; i < 70; ++i) expected += chunk;
  expected += large + "end";
  EXPECT_EQ(dir_.Read("report"), expected);
  file->Close();  // a second Close has nothing to do
  EXPECT_EQ(RaisedNumber([&] { file->Write("late"); }), 52);
}

TEST_F(SystemFileSystemTest, UnclosedOutputIsWrittenWhenDestroyed) {
  files_->CreateForWriting(dir_.File("report"))->Write("kept");
  EXPECT_EQ(dir_.Read("report"), "kept");
}

TEST_F(SystemFileSystemTest, TextIsWrittenAndReadAsBytes) {
  // No line-end translation and no end-of-file mark in either direction.
  const std::string bytes(
      "a\nb\r\nc\rd\x1a"
      "e\0f\r\n",
      13);
  std::unique_ptr<OutputFile> out = files_->CreateForWriting(dir_.File("bytes"));
  out->Write(bytes);
  out->Close();
  EXPECT_EQ(dir_.Read("bytes"), bytes);
  std::unique_ptr<InputFile> in = files_->OpenForReading(dir_.File("bytes"), ReadMode::kNormal);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), bytes);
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
  file->Close();
  EXPECT_EQ(RaisedNumber([&] { file->Length(); }), 52);
  EXPECT_EQ(dir_.Read("History.DAT"), "hELl");

  // Opening an existing file keeps its contents and its name, whatever the
  // case asked for.
  std::unique_ptr<BinaryFile> again = files_->OpenForReadWrite(dir_.File("HISTORY.dat"));
  EXPECT_EQ(again->Length(), 4);
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"History.DAT", "plain", "sub"}));
}

}  // namespace
}  // namespace tierlog
