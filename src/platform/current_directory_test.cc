// Changing the current directory, and telling directories from other names,
// on the system's own calls.
#include "platform/current_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/expect_error.h"
#include "support/scoped_temp_dir.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::ScopedCurrentDirectory;
using test::ScopedTempDir;

TEST(CurrentDirectory, DirectoriesAreToldFromEveryOtherName) {
  ScopedTempDir dir;
  dir.Write("board/logs/caller1", "x");
  // Declared after dir and so destroyed before it; keep this order, or the scratch directory's
  // object would end while this one is still alive.
  ScopedCurrentDirectory in_dir(dir.path());
  struct Case {
    std::string_view name;
    bool directory;
  };
  // The names differ from the created ones in case and separator, so they must resolve before
  // their kind is known. CALLER1 does exist, but as a file.
  constexpr Case kCases[] = {
      {"board", true},
      {"BOARD\\LOGS", true},
      {"board/logs/", true},
      {".", true},
      {"board\\logs\\CALLER1", false},
      {"none", false},
      {"board\\none", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsDirectory(c.name), c.directory);
  }
}

TEST(CurrentDirectory, RelativeNamesAreTakenFromTheNewDirectory) {
  ScopedTempDir dir;
  dir.Write("board/logs/caller1", "from the board");
  ScopedCurrentDirectory in_dir(dir.path());
  ChangeCurrentDirectory("BOARD\\Logs");
  // The same directory, whatever case the system keeps in its name.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir.File("board/logs")));
  // The bare name can be read only if the process really moved into board/logs.
  EXPECT_EQ(test::ReadFileBytes("caller1"), "from the board");
  // Taken from board/logs, not from the starting directory, so it leads to board.
  ChangeCurrentDirectory("..");
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir.File("board")));
}

TEST(CurrentDirectory, ANameThatIsNoDirectoryLeavesTheCurrentOne) {
  ScopedTempDir dir;
  dir.Write("board/caller1", "x");
  ScopedCurrentDirectory in_dir(dir.path());
  const std::filesystem::path before = std::filesystem::current_path();
  struct Case {
    std::string_view name;
    int number;
  };
  // A missing name, a missing parent and a file all give the same error number.
  const Case kCases[] = {
      {"none", 76}, {"none\\deeper", 76}, {"board\\caller1", 76},  // a file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectError(c.number, [&] { ChangeCurrentDirectory(c.name); });
    // Checked after each case, so a failed change that still moved the process shows up under its
    // own name.
    EXPECT_EQ(std::filesystem::current_path(), before);
  }
}

}  // namespace
}  // namespace tierlog
