// TIERLOG's entry point: joins the arguments into the command tail.
#include <string>
#include <vector>

#include "platform/command_args.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = tierlog::CommandArguments(argc, argv);
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tierlog::RunTierlog(tail);
}
