// Helpers of the system file system's tests.
#include "support/system_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tierlog::test {

bool SameFile(FileSystem* files, const std::string& a, const std::string& b) {
  std::optional<FileIdentity> first = files->IdentifyFile(a);
  std::optional<FileIdentity> second = files->IdentifyFile(b);
  EXPECT_TRUE(first.has_value() && second.has_value()) << a << " or " << b << " leads nowhere";
  // EXPECT_TRUE records a failure but doesn't return, so both values are tested again before they
  // are dereferenced.
  return first.has_value() && second.has_value() && *first == *second;
}

void ExpectOffsetsBeyondFourGigabytes(FileSystem* files, const std::string& path) {
  // 4294967306: an offset cut to 32 bits would become 10 and miss the bytes written here.
  constexpr int64_t kFar = (int64_t{1} << 32) + 10;
  std::unique_ptr<AppendFile> file = files->OpenForAppending(path);
  file->Truncate(kFar);
  file->Append("end");
  EXPECT_EQ(file->Length(), kFar + 3);
  char buffer[8] = {};
  // Starts one byte before "end" and asks for 8, so the read stops at the end of the file with 4:
  // the last zero byte of the extension, then "end".
  ASSERT_EQ(file->ReadAt(kFar - 1, buffer, sizeof buffer), 4u);
  // The explicit length keeps the leading NUL, which would otherwise end the literal at once.
  EXPECT_EQ(std::string(buffer, 4), std::string("\0end", 4));
  file->Close();
  std::unique_ptr<BinaryFile> read = files->OpenForBinaryReading(path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Length(), kFar + 3);
  ASSERT_EQ(read->ReadAt(kFar, buffer, sizeof buffer), 3u);
  read->Close();
}

std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // Directory iteration has no specified order; the set sorts the names, so results compare
    // directly.
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string ReadAll(InputFile& file) {
  std::string text;
  // With full reads, 10 bytes arrive as 7, then 3, then the 0 that ends the loop.
  char buffer[7];
  while (size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

}  // namespace tierlog::test
