// TIERLOG's entry point: joins the arguments into the command tail.
#include <string>

#include "run/driver.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tierlog::RunTierlog(tail);
}
