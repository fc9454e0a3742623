// Benchmark driver: scans the caller logs named on the command line as one
// run, the way the program does, and prints the main figures.
#include <cstdio>
#include <memory>

#include "analysis/caller_log_scanner.h"
#include "common/byte_stream.h"
#include "common/error.h"

namespace {

// Reads a file through the C library without its own buffering, so that
// the scanner's one buffer is the only copy.
class FileSource : public tierlog::ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) { std::setvbuf(file_, nullptr, _IONBF, 0); }
  size_t Read(char* buffer, size_t size) override {
    size_t count = std::fread(buffer, 1, size, file_);
    if (count == 0 && std::ferror(file_)) tierlog::Raise(tierlog::ErrorCode::kDeviceIoError);
    return count;
  }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  tierlog::ScanState scan;
  tierlog::LevelTables tables;
  try {
    for (int i = 1; i < argc; ++i) {
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[i], "rb"), std::fclose);
      if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[i]);
        return 1;
      }
      FileSource source(file.get());
      tierlog::ScanCallerLog(&source, "      Minutes Used:", 0, &scan, &tables, nullptr);
    }
  } catch (const tierlog::Error& error) {
    std::fprintf(stderr, "error %d\n", error.number());
    return 1;
  }
  long long calls = 0, minutes = 0;
  for (int l = 0; l < tierlog::kLevelCount; ++l) {
    calls += tables.level_calls[static_cast<size_t>(l)];
    minutes += tables.level_minutes[static_cast<size_t>(l)];
  }
  std::printf("%.16s - %.16s calls %lld aborted %d new-user aborts %d minutes %lld\n",
              scan.first_text.data(), scan.last_text.data(), calls, tables.level_calls[0],
              tables.new_user_aborts, minutes);
  return 0;
}
