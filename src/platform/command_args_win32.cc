// The command-line arguments on Windows: the UTF-16 command line taken apart
// by the system's rules, each word in UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/command_args.h"
#include "platform/wide_text.h"

namespace tierlog {

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {
    // Out of memory: the code-page arguments are the best left.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(words[i]));
  ::LocalFree(words);
  return arguments;
}

}  // namespace tierlog
