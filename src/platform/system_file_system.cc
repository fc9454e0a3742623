// The FileSystem interface over the system's own files: the name checks, the
// output buffer and the offset checks that every system shares.
#include "platform/system_file_system.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "common/error.h"
#include "platform/native_file.h"

namespace tierlog {
namespace {

constexpr size_t kOutputBufferSize = 64 * 1024;

// Raises 52 for an empty name and 64 for a name no system can hold (one with
// a NUL character in it).
void CheckName(std::string_view name) {
  if (name.empty()) Raise(ErrorCode::kBadFileNameOrNumber);
  if (name.find('\0') != std::string_view::npos) Raise(ErrorCode::kBadFileName);
}

class SystemInputFile : public InputFile {
 public:
  explicit SystemInputFile(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {}

  size_t Read(char* buffer, size_t size) override {
    return size == 0 ? 0 : file_->Read(buffer, size);
  }

 private:
  std::unique_ptr<NativeFile> file_;
};

class SystemOutputFile : public OutputFile {
 public:
  explicit SystemOutputFile(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {
    buffer_.reserve(kOutputBufferSize);
  }
  ~SystemOutputFile() override {
    if (file_ == nullptr) return;
    try {
      file_->Write(buffer_);
    } catch (const Error&) {
      // Nowhere to report it: a file that matters is closed with Close().
    }
  }
  SystemOutputFile(const SystemOutputFile&) = delete;
  SystemOutputFile& operator=(const SystemOutputFile&) = delete;

  void Write(std::string_view bytes) override {
    if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber);
    while (!bytes.empty()) {
      if (buffer_.empty() && bytes.size() >= kOutputBufferSize) {
        // Nothing waiting and at least a bufferful: no need to copy it.
        file_->Write(bytes);
        return;
      }
      size_t take = std::min(kOutputBufferSize - buffer_.size(), bytes.size());
      buffer_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (buffer_.size() == kOutputBufferSize) Flush();
    }
  }

  // Writes what is left and closes; the first failure is raised, and the file
  // is closed in any case.
  void Close() override {
    if (file_ == nullptr) return;
    std::unique_ptr<NativeFile> file = std::move(file_);
    std::string rest = std::move(buffer_);
    try {
      file->Write(rest);
    } catch (const Error&) {
      file.reset();  // closed, its own failure ignored: the first one counts
      throw;
    }
    file->Close();
  }

 private:
  // Writes the buffer out. The buffer is emptied even when that fails, so the
  // bytes already reported lost are not written again later.
  void Flush() {
    try {
      file_->Write(buffer_);
    } catch (const Error&) {
      buffer_.clear();
      throw;
    }
    buffer_.clear();
  }

  std::unique_ptr<NativeFile> file_;
  std::string buffer_;
};

class SystemBinaryFile : public BinaryFile {
 public:
  explicit SystemBinaryFile(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {}

  int64_t Length() override { return Open().Length(); }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    NativeFile& file = Open();
    CheckRange(offset, size);
    return size == 0 ? 0 : file.ReadAt(offset, buffer, size);
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    NativeFile& file = Open();
    CheckRange(offset, bytes.size());
    if (!bytes.empty()) file.WriteAt(offset, bytes);
  }

  void Truncate(int64_t length) override {
    NativeFile& file = Open();
    CheckRange(length, 0);
    file.Truncate(length);
  }

  void Close() override {
    if (file_ == nullptr) return;
    std::unique_ptr<NativeFile> file = std::move(file_);
    file->Close();
  }

 private:
  NativeFile& Open() {
    if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber);
    return *file_;
  }

  // A negative offset, or one whose end does not fit in 64 bits, is refused
  // before any arithmetic, as a failed read or write.
  static void CheckRange(int64_t offset, size_t size) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    if (offset < 0 || size > static_cast<uint64_t>(kMax - offset)) {
      Raise(ErrorCode::kDeviceIoError);
    }
  }

  std::unique_ptr<NativeFile> file_;
};

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override {
    CheckName(name);
    std::unique_ptr<NativeFile> file =
        OpenNativeFile(name, mode == ReadMode::kShared ? NativeOpenMode::kReadShared
                                                       : NativeOpenMode::kReadNormal);
    if (file == nullptr) return nullptr;
    return std::make_unique<SystemInputFile>(std::move(file));
  }

  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
    CheckName(name);
    return std::make_unique<SystemOutputFile>(OpenNativeFile(name, NativeOpenMode::kCreate));
  }

  std::unique_ptr<BinaryFile> OpenForReadWrite(std::string_view name) override {
    CheckName(name);
    return std::make_unique<SystemBinaryFile>(OpenNativeFile(name, NativeOpenMode::kReadWrite));
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace tierlog
