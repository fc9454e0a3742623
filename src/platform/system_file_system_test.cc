// The system file system against a real scratch directory, as every system
// must behave: names, error numbers, buffering, the staged replacement of a
// written file, binary access, appending and the identity of names.
#include "platform/system_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/expect_error.h"
#include "support/scoped_temp_dir.h"
#include "support/system_files.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::NamesIn;
using test::RaisedNumber;
using test::ReadAll;
using test::ScopedTempDir;

// The error_code overload keeps a missing file from throwing. It comes back as -1, which a size
// check can tell from 0, the size of a file that exists but has had nothing written to it yet.
int64_t SizeOnDisk(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// The tests rely on a scratch directory that starts with two entries: plain, holding "text", and
// sub, holding the file inner. The NamesIn checks compare the whole listing, so a leftover
// temporary file fails a test as surely as a missing name does.
class SystemFileSystemTest : public test::SystemFilesTest {};

TEST_F(SystemFileSystemTest, ReadsAFileInEitherModeWhateverItsCaseAndSeparators) {
  dir_.Write("logs/caller1", "10-15-91 (19:20)\r\n");
  for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::unique_ptr<InputFile> file = files_->OpenForReading(dir_.path() + "\\LOGS\\CALLER1", mode);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(*file), "10-15-91 (19:20)\r\n");
    char byte;
    // Asking once more after ReadAll shows that the end of the file is a lasting state: it gives 0
    // bytes again and raises nothing.
    EXPECT_EQ(file->Read(&byte, 1), 0u);
  }
}

TEST_F(SystemFileSystemTest, OpenForReadingErrorNumbers) {
  struct Case {
    std::string_view what;
    std::string name;  // relative to the scratch directory unless empty
    int expected;      // 53: the open returns nullptr
  };
  // The explicit length in the last case keeps the NUL inside the name: "pla\0in" is six
  // characters, while a string built from the bare literal would stop at "pla", an ordinary
  // missing file that expects 53 and not 64.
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
      // RaisedNumber gives 0 when the call raises nothing. A missing file therefore shows as 0
      // with a null pointer, while every other case must raise its number.
      int raised = RaisedNumber([&] { file = files_->OpenForReading(dir_.File(c.name), mode); });
      if (c.expected == 53) {
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(file, nullptr);
      } else {
        EXPECT_EQ(raised, c.expected);
      }
    }
    // The empty name is passed as it is, outside the table, because the table's names are joined
    // to the scratch directory and would no longer be empty.
    ExpectError(52, [&] { files_->OpenForReading("", mode); });
  }
  // The binary open for reading refuses names as the text open does.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " (binary)");
    std::unique_ptr<BinaryFile> file;
    int raised = RaisedNumber([&] { file = files_->OpenForBinaryReading(dir_.File(c.name)); });
    EXPECT_EQ(raised, c.expected == 53 ? 0 : c.expected);
    if (c.expected == 53) {
      EXPECT_EQ(file, nullptr);
    }
  }
  ExpectError(52, [&] { files_->OpenForBinaryReading(""); });
  // None of the refused opens may have made a file or directory on the way.
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "sub"}));
}

TEST_F(SystemFileSystemTest, OpenForWritingErrorNumbers) {
  struct Case {
    std::string_view what;
    std::string name;
    int expected;
  };
  // A missing file is no case here, since a create is meant to make it. What can still go wrong is
  // the directory, the name itself, or a directory already standing under that name.
  const Case kCases[] = {
      {"missing directory", "nodir\\new", 76},
      {"path through a regular file", "plain/new", 76},
      {"a directory where the file should be", "SUB", 75},
      {"over-long name", std::string(300, 'a'), 64},
      {"NUL in the name", std::string("ne\0w", 4), 64},
  };
  // The check before a create refuses each name with the create's number.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectError(c.expected, [&] { files_->CreateForWriting(dir_.File(c.name)); });
    ExpectError(c.expected, [&] { files_->CreateBinaryForWriting(dir_.File(c.name)); });
    ExpectError(c.expected, [&] { files_->CheckForWriting(dir_.File(c.name)); });
  }
  ExpectError(52, [&] { files_->CreateForWriting(""); });
  ExpectError(52, [&] { files_->CreateBinaryForWriting(""); });
  ExpectError(52, [&] { files_->CheckForWriting(""); });
  // It passes a new file and one to replace, and makes and changes nothing.
  files_->CheckForWriting(dir_.File("new"));
  // PLAIN leads to the existing plain, so this is the check for a file to replace. The content is
  // compared below to show that the check did not truncate it.
  files_->CheckForWriting(dir_.File("PLAIN"));
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "sub"}));
  EXPECT_EQ(dir_.Read("plain"), "text");
}

TEST_F(SystemFileSystemTest, CreatedFileGetsTheNameAsGivenAndExistingCaseIsReused) {
  // Two rules meet in one path: SUB must find the existing directory sub, while Report.TXT matches
  // nothing there and so keeps the capitals it was given.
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

// The one name in `directory` of the form TIERLOG-XXXXXX.TMP; empty when
// there is not exactly one.
std::string TemporaryName(const std::string& directory) {
  std::string found;
  int count = 0;
  for (const std::string& name : NamesIn(directory)) {
    // The length 18 is 8 for "TIERLOG-", 6 for the varying part and 4 for ".TMP". Checking all
    // three keeps the fixture's own files from being counted.
    if (name.size() == 18 && name.starts_with("TIERLOG-") && name.ends_with(".TMP")) {
      found = name;
      ++count;
    }
  }
  return count == 1 ? found : "";
}

TEST_F(SystemFileSystemTest, OutputIsBufferedAndTakesItsNameOnlyWhenClosed) {
  // The order matters: report is new in the first round and stays on disk for the second, which
  // replaces plain. This is why the checks before Close expect report to be absent only in the
  // first round.
  for (std::string_view name : {"report", "PLAIN"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File(name));
    // The temporary name must be looked up while the file is open, as Close gives the content its
    // final name. It is found in the scratch directory itself, beside the file to be replaced.
    const std::string temporary = TemporaryName(dir_.path());
    ASSERT_NE(temporary, "");
    file->Write("header\r\n");
    EXPECT_EQ(SizeOnDisk(dir_.File(temporary)), 0);
    const std::string chunk(1000, 'c');
    // With the 8 bytes of the header this makes 70008 bytes. The buffer takes 65536 and goes out
    // once when full, and the other 4472 stay in memory, so the size on disk is exactly 64 * 1024.
    for (int i = 0; i < 70; ++i) file->Write(chunk);
    EXPECT_EQ(SizeOnDisk(dir_.File(temporary)), 64 * 1024);  // the full buffer went out, no more
    const std::string large(200 * 1024, 'L');                // larger than the buffer
    file->Write(large);
    file->Write("end");
    // Until it is closed the old file stays as it was, or absent.
    EXPECT_EQ(dir_.Exists("report"), name != "report");
    EXPECT_EQ(dir_.Read("plain"), "text");
    file->Close();
    std::string expected = "header\r\n";
    for (int i = 0; i < 70; ++i) expected += chunk;
    // The pieces must come out in the order they were written, although the large one does not fit
    // in the buffer that still holds earlier bytes.
    expected += large + "end";
    EXPECT_EQ(dir_.Read(name == "report" ? "report" : "plain"), expected);
    file->Close();  // a second Close has nothing to do
    ExpectError(52, [&] { file->Write("late"); });
  }
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "report", "sub"}));
}

TEST_F(SystemFileSystemTest, OutputNotClosedLeavesTheOldFileOrNone) {
  for (std::string_view name : {"plain", "PLAIN", "new"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File(name));
    file->Write(std::string(100 * 1024, 'x'));  // part of it on the disk already
    // Destroying the object without Close abandons the output: the temporary file has to go, and
    // the name must not be taken.
    file.reset();
    EXPECT_EQ(dir_.Read("plain"), "text");
    EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "sub"}));
  }
}

TEST_F(SystemFileSystemTest, FailedCommitRemovesTheNewFileAndKeepsTheOld) {
  std::unique_ptr<OutputFile> file = files_->CreateForWriting(dir_.File("plain"));
  file->Write("new");
  // The name has become a directory with a file in it before the new file
  // could take it.
  std::filesystem::remove(dir_.File("plain"));
  // Writing plain/inside makes plain a directory that is not empty, and a file cannot be renamed
  // over that. The swap has to come after the create, which would otherwise refuse the directory
  // at once.
  dir_.Write("plain/inside", "x");
  ExpectError(75, [&] { file->Close(); });
  // The object is destroyed after its failed Close to show that this neither raises again nor
  // leaves the temporary file behind.
  file.reset();
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"plain", "sub"}));
  EXPECT_EQ(dir_.Read("plain/inside"), "x");
}

// The literal is split after \x1a because a hex escape takes in every hex digit that follows, and
// the e would become part of it. The length is given because the bytes contain a NUL.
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

// A caller log is read at offsets on the handle it was opened with, from
// several threads at once, and a log that a node goes on writing grows under
// it (in the shared mode, where every system lets the node write).
TEST_F(SystemFileSystemTest, InputFileReadsAtOffsetsFromSeveralThreadsAndSeesItGrow) {
  std::string bytes;
  // The loop stops at the first whole line that reaches 100000 bytes, which gives 100002. The four
  // pieces of 25000 bytes are thus all full, and the last 2 bytes belong to none.
  for (int i = 0; bytes.size() < 100000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  dir_.Write("CALLER", bytes);
  for (ReadMode mode : {ReadMode::kNormal, ReadMode::kShared}) {
    std::unique_ptr<InputFile> log = files_->OpenForReading(dir_.File("caller"), mode);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Length(), static_cast<int64_t>(bytes.size()));
    std::vector<std::string> pieces(4);
    std::vector<std::thread> readers;
    for (size_t t = 0; t < pieces.size(); ++t) {
      // The threads share only the handle. Each has its own buffer and appends to its own string,
      // and pieces has its full size before the first thread starts, so no element moves under a
      // reader.
      readers.emplace_back([&log, &pieces, t] {
        std::string& piece = pieces[t];
        char buffer[4099];
        for (int64_t at = static_cast<int64_t>(t) * 25000;
             piece.size() < 25000 && at < log->Length();) {
          // Reads of 4099 bytes do not line up with the pieces. The first three threads need 7
          // reads, 28693 bytes, and run into the next piece; the last starts at 75000 and gets
          // only 408 bytes from its seventh.
          const size_t got = log->ReadAt(at, buffer, sizeof buffer);
          piece.append(buffer, got);
          at += static_cast<int64_t>(got);
        }
        // Cuts off what the last read took beyond the piece, so that neighbouring pieces do not
        // overlap in the comparison.
        piece.resize(std::min<size_t>(piece.size(), 25000));
      });
    }
    for (std::thread& reader : readers) reader.join();
    for (size_t t = 0; t < pieces.size(); ++t) {
      EXPECT_EQ(pieces[t], bytes.substr(t * 25000, 25000)) << t;
    }
    char buffer[8];
    // An offset exactly at the end is valid and gives 0 bytes, while a negative one raises 57.
    EXPECT_EQ(log->ReadAt(static_cast<int64_t>(bytes.size()), buffer, sizeof buffer), 0u);
    ExpectError(57, [&] { log->ReadAt(-1, buffer, 1); });
    EXPECT_EQ(log->ReadAt(0, buffer, 0), 0u);
  }

  std::unique_ptr<InputFile> log = files_->OpenForReading(dir_.File("CALLER"), ReadMode::kShared);
  ASSERT_NE(log, nullptr);
  {
    // The inner block closes the stream, and so flushes it, before the length is asked for. The
    // log was opened before this write, so its handle must report the current length and not one
    // remembered from the open.
    std::ofstream node(dir_.File("CALLER"), std::ios::binary | std::ios::app);
    node << "more\r\n";
  }
  EXPECT_EQ(log->Length(), static_cast<int64_t>(bytes.size()) + 6);
  char buffer[8];
  ASSERT_EQ(log->ReadAt(static_cast<int64_t>(bytes.size()), buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "more\r\n");
}

TEST_F(SystemFileSystemTest, BinaryFileIsReplacedWholeAndKeepsTheNameItHas) {
  dir_.Write("History.DAT", "old");
  std::unique_ptr<OutputFile> file = files_->CreateBinaryForWriting(dir_.File("HISTORY.dat"));
  // The length 9 carries the NUL and the five bytes after it into the file; without it only "new"
  // would be written.
  file->Write(std::string("new\0bytes", 9));
  EXPECT_EQ(dir_.Read("History.DAT"), "old");  // until it is closed
  EXPECT_NE(TemporaryName(dir_.path()), "");
  file->Close();
  EXPECT_EQ(dir_.Read("History.DAT"), std::string("new\0bytes", 9));
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"History.DAT", "plain", "sub"}));
}

TEST_F(SystemFileSystemTest, BinaryFileForReadingReadsAtOffsets) {
  dir_.Write("History.DAT", std::string("hELlo\0\0\0xy", 10));
  std::unique_ptr<BinaryFile> file = files_->OpenForBinaryReading(dir_.File("HISTORY.dat"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Length(), 10);
  char buffer[16] = {};
  // Only 2 of the 10 bytes lie at or after offset 8, so a request for 16 is cut short and is not
  // an error.
  ASSERT_EQ(file->ReadAt(8, buffer, 16), 2u);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  ExpectError(57, [&] { file->ReadAt(-1, buffer, 1); });
  file->Close();
  ExpectError(52, [&] { file->Length(); });
  EXPECT_EQ(dir_.Read("History.DAT"), std::string("hELlo\0\0\0xy", 10));
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"History.DAT", "plain", "sub"}));
}

TEST_F(SystemFileSystemTest, AppendFileAddsAtTheEndAndCutsBack) {
  std::unique_ptr<AppendFile> log = files_->OpenForAppending(dir_.path() + "\\Log");
  // Unlike a create, the append open makes the file under its final name at once, with no
  // temporary file beside it.
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"Log", "plain", "sub"}));
  log->Append("first\r\n");
  log->Append("second\r\n");
  EXPECT_EQ(log->Length(), 15);
  char buffer[8] = {};
  // The two lines take 7 and 8 bytes, so offset 9 is the third byte of "second" and 6 bytes
  // remain.
  ASSERT_EQ(log->ReadAt(9, buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "cond\r\n");
  // Cutting to 7 bytes leaves exactly the first line, so the next append must start at offset 7
  // and not at the old end, 15.
  log->Truncate(7);
  // A write in place leaves the appends at the end, also where the system
  // appends by a flag of the open file.
  log->WriteAt(1, "IR");
  log->Append("third\r\n");
  log->Sync();
  // The three negative offsets are refused without touching the file, as the content read after
  // Close shows.
  ExpectError(57, [&] { log->ReadAt(-1, buffer, 1); });
  ExpectError(57, [&] { log->Truncate(-1); });
  ExpectError(57, [&] { log->WriteAt(-1, "x"); });
  log->Close();
  EXPECT_EQ(dir_.Read("Log"), "fIRst\r\nthird\r\n");
  ExpectError(52, [&] { log->Append("late"); });

  // An existing file is appended to, whatever the case asked for.
  std::unique_ptr<AppendFile> again = files_->OpenForAppending(dir_.File("LOG"));
  again->Append("fourth\r\n");
  again->Close();
  EXPECT_EQ(dir_.Read("Log"), "fIRst\r\nthird\r\nfourth\r\n");

  ExpectError(75, [&] { files_->OpenForAppending(dir_.File("sub")); });
  ExpectError(76, [&] { files_->OpenForAppending(dir_.File("nodir/log")); });
  ExpectError(52, [&] { files_->OpenForAppending(""); });
}

TEST_F(SystemFileSystemTest, IdentityIsTheFileANameLeadsTo) {
  const std::string base = dir_.path() + "\\";
  struct Case {
    std::string_view what;
    std::string a, b;
    bool same;
  };
  const Case kCases[] = {
      {"other case", "plain", "PLAIN", true},
      {"through . and ..", "plain", ".\\sub\\..\\plain", true},
      {"both separators", "sub/inner", "SUB\\INNER", true},
      {"another file", "plain", "sub\\inner", false},
      {"a directory", "sub", "SUB", true},
      {"new names, other case", "new.txt", "NEW.TXT", true},
      {"new names through ..", "new.txt", "sub\\..\\new.txt", true},
      {"new names, other directories", "new.txt", "sub\\new.txt", false},
      {"a new name and a file", "plain2", "plain", false},
      {"a new name and its directory", "sub\\plain", "sub", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::SameFile(files_.get(), base + c.a, base + c.b), c.same);
  }
  // A relative name is taken from the current directory.
  std::optional<FileIdentity> relative = files_->IdentifyFile("NEW.TXT");
  std::optional<FileIdentity> dotted = files_->IdentifyFile(".\\new.txt");
  ASSERT_TRUE(relative.has_value() && dotted.has_value());
  EXPECT_EQ(*relative, *dotted);
  // These names lead to no place where a file could be: an empty name, a missing directory, a path
  // through a regular file and a name with a NUL. Each gives an empty result and raises nothing.
  for (std::string name :
       {std::string(), base + "nodir\\new", base + "plain\\new", std::string("pla\0in", 6)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files_->IdentifyFile(name).has_value());
  }
}

}  // namespace
}  // namespace tierlog
