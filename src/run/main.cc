// TIERLOG's entry point: joins the arguments into the command tail and runs
// it in the system's environment, the one place that builds it.
#include <memory>
#include <string>
#include <vector>

#include "platform/command_args.h"
#include "platform/environment.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = tierlog::CommandArguments(argc, argv);
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  std::unique_ptr<tierlog::Environment> env = tierlog::NewSystemEnvironment();
  return tierlog::RunTierlog(tail, env.get());
}
