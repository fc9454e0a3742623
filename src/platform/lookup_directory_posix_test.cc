// Where names are looked for on POSIX: relative ones from the current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/lookup_directory.h"
#include "support/scoped_temp_dir.h"

namespace tierlog {
namespace {

using test::ScopedTempDir;

TEST(LookupDirectory, RelativeNamesAreLookedForFromTheCurrentDirectory) {
  ScopedTempDir dir;
  dir.Write("logs/caller1", "x");
  std::string previous(4096, '\0');
  ASSERT_NE(::getcwd(previous.data(), previous.size()), nullptr);
  previous.resize(previous.find('\0'));
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::string here(4096, '\0');
  ASSERT_NE(::getcwd(here.data(), here.size()), nullptr);
  here.resize(here.find('\0'));
  struct Case {
    std::string_view name;
    std::string expected;
  };
  const Case cases[] = {
      {"TIERLOG.CFG", here},
      {"", here},
      {".\\CALLER2", here},
      // The directory found as the opens find it, whatever its case.
      {"LOGS\\CALLER2", here + "/logs"},
      {"NODIR/CALLER2", here + "/NODIR"},
      {"/no-such-root/bbs/CALLER2", "/no-such-root/bbs"},
      {"\\NO-SUCH-ROOT\\BBS\\CALLER2", "/NO-SUCH-ROOT/BBS"},
      {"/CALLER2", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupDirectory(c.name), c.expected);
  }
  std::string dos_path = here;
  for (char& c : dos_path) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(LookupDirectory(dos_path + "\\LOGS\\CALLER2"), here + "/logs");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
}

}  // namespace
}  // namespace tierlog
