// Runs a fuzz target's checks once on every file of its corpus, without the
// fuzzer, so that the ordinary test build (any compiler) replays the corpus:
//   <target>_replay [--part=K/N] CORPUS_DIRECTORY...
// With --part, only the Kth of N parts of the inputs (every Nth input in
// name order, from the Kth), so that a large corpus is replayed by several
// tests at once. Exits 0 when every input passed. A failed check aborts; the
// input that made it is named on stderr first.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input being run, for the abort handler.
char g_current[4096];

void NameTheInput(int) {
  constexpr char kPrefix[] = "replay: the input that failed: ";
  // Only calls that are safe in a signal handler.
  (void)!::write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  (void)!::write(STDERR_FILENO, g_current, std::strlen(g_current));
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::signal(SIGABRT, SIG_DFL);
  ::raise(SIGABRT);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  size_t part = 1;
  size_t parts = 1;
  int first = 1;
  if (argc > 1 && std::strncmp(argv[1], "--part=", 7) == 0) {
    if (std::sscanf(argv[1] + 7, "%zu/%zu", &part, &parts) != 2 || part < 1 || part > parts) {
      std::fprintf(stderr, "replay: %s: not a part K/N with 1 <= K <= N\n", argv[1]);
      return 2;
    }
    first = 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--part=K/N] CORPUS_DIRECTORY...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = first; i < argc; ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    if (error) {
      std::fprintf(stderr, "replay: %s: %s\n", argv[i], error.message().c_str());
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  ::signal(SIGABRT, NameTheInput);
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  size_t replayed = 0;
  for (size_t i = part - 1; i < inputs.size(); i += parts) {
    std::string name = inputs[i].string();
    std::snprintf(g_current, sizeof g_current, "%s", name.c_str());
    std::string bytes = ReadFile(inputs[i]);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  std::printf("replayed %zu of %zu inputs\n", replayed, inputs.size());
  return 0;
}
