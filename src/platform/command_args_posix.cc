// The command-line arguments on POSIX: argv as it is.
#include "platform/command_args.h"

namespace tierlog {

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace tierlog
