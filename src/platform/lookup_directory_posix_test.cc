// Where names are looked for on POSIX: relative ones from the current directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/lookup_directory.h"
#include "support/scoped_temp_dir.h"

namespace tierlog {
namespace {

using test::ScopedCurrentDirectory;
using test::ScopedTempDir;

TEST(LookupDirectory, RelativeNamesAreLookedForFromTheCurrentDirectory) {
  ScopedTempDir dir;
  dir.Write("logs/caller1", "x");
  ScopedCurrentDirectory in_dir(dir.path());
  const std::string here = std::filesystem::current_path().string();
  std::string dos_here = here;
  for (char& c : dos_here) {
    if (c == '/') c = '\\';
  }
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"TIERLOG.CFG", here},
      {"", here},
      {".\\CALLER2", here},
      // The directory found as the opens find it, whatever its case.
      {"LOGS\\CALLER2", here + "/logs"},
      {dos_here + "\\LOGS\\CALLER2", here + "/logs"},
      {"NODIR/CALLER2", here + "/NODIR"},
      {"/no-such-root/bbs/CALLER2", "/no-such-root/bbs"},
      {"\\NO-SUCH-ROOT\\BBS\\CALLER2", "/NO-SUCH-ROOT/BBS"},
      {"/CALLER2", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupDirectory(c.name), c.expected);
  }
}

}  // namespace
}  // namespace tierlog
