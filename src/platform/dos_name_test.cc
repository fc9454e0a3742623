// Case-insensitive, backslash-tolerant name resolution in a scratch directory.
#include "platform/dos_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/scoped_temp_dir.h"

namespace tierlog {
namespace {

using test::ScopedCurrentDirectory;
using test::ScopedTempDir;

TEST(DosName, ResolvesEachComponentIgnoringCase) {
  ScopedTempDir dir;
  dir.Write("my.cfg", "x");
  dir.Write("logs/caller1", "x");
  dir.Write("Logs2/Sub/File.TXT", "x");
  struct Case {
    std::string_view request;  // relative to the scratch directory, "\" separated
    std::string_view expected;
  };
  constexpr Case kCases[] = {
      {"MY.CFG", "my.cfg"},
      {"my.cfg", "my.cfg"},
      {"LOGS\\CALLER1", "logs/caller1"},
      {"logs/CALLER1", "logs/caller1"},
      {"LOGS2\\SUB\\file.txt", "Logs2/Sub/File.TXT"},
      {"LOGS\\\\CALLER1", "logs/caller1"},
      {"LOGS\\", "logs/"},
      // A new file in an existing directory: the directory's case, the name as given.
      {"LOGS\\NEW.TXT", "logs/NEW.TXT"},
      // Nothing after a component without a match is searched.
      {"NEWDIR\\MY.CFG", "NEWDIR/MY.CFG"},
      {"MY.CFGX", "MY.CFGX"},
      {"my.cfg\\X", "my.cfg/X"},
      {".\\LOGS\\..\\MY.CFG", "./logs/../my.cfg"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(ResolveDosName(dir.path() + "\\" + std::string(c.request)),
              dir.path() + "/" + std::string(c.expected));
  }
}

TEST(DosName, AbsoluteNameWithBackslashes) {
  ScopedTempDir dir;
  dir.Write("logs/caller1", "x");
  std::string dos_path = dir.path();
  for (char& c : dos_path) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(ResolveDosName(dos_path + "\\LOGS\\CALLER1"), dir.path() + "/logs/caller1");
  EXPECT_EQ(ResolveDosName("\\"), "/");
}

TEST(DosName, RelativeNameResolvesAgainstCurrentDirectory) {
  ScopedTempDir dir;
  dir.Write("tierlog.cfg", "x");
  ScopedCurrentDirectory in_dir(dir.path());
  EXPECT_EQ(ResolveDosName("TIERLOG.CFG"), "tierlog.cfg");
  EXPECT_EQ(ResolveDosName("TIERLOG.ERR"), "TIERLOG.ERR");
}

TEST(DosName, SeveralMatchesPreferExactThenFirstInByteOrder) {
  ScopedTempDir dir;
  dir.Write("data", "x");
  dir.Write("Data", "x");
  dir.Write("DATA", "x");
  EXPECT_EQ(ResolveDosName(dir.File("data")), dir.File("data"));
  EXPECT_EQ(ResolveDosName(dir.File("Data")), dir.File("Data"));
  EXPECT_EQ(ResolveDosName(dir.File("dAtA")), dir.File("DATA"));
}

TEST(DosName, InnerComponentPrefersADirectory) {
  ScopedTempDir dir;
  dir.Write("Dir", "a file that sorts first");
  dir.Write("dir/x", "x");
  EXPECT_EQ(ResolveDosName(dir.path() + "\\DIR\\X"), dir.File("dir/x"));
  // As the last component the first in byte order is still taken.
  EXPECT_EQ(ResolveDosName(dir.path() + "\\DIR"), dir.File("Dir"));
}

}  // namespace
}  // namespace tierlog
