// The FileSystem interface over the system's own files: the name checks, the
// output buffer, the staged replacement of a written file, whole appends, the
// identity of names and the offset checks that every system shares.
#include "platform/system_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "common/ascii_case.h"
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

// A negative offset, or one whose end does not fit in 64 bits, is refused
// before any arithmetic, as a failed read or write.
void CheckRange(int64_t offset, size_t size) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (offset < 0 || size > static_cast<uint64_t>(kMax - offset)) {
    Raise(ErrorCode::kDeviceIoError);
  }
}

// An output file whose Close() commits it. Written in place (a device, a
// pipe), it is the file itself. Staged, it is a temporary file beside the
// one it replaces: Close() writes it out, syncs it and moves it over the
// final name; destroyed without a successful Close(), it is removed, so that
// the old file stays as it was.
class SystemOutputFile : public OutputFile {
 public:
  // `temporary` is empty for a file written in place.
  SystemOutputFile(std::unique_ptr<NativeFile> file, NativePath temporary, NativePath target)
      : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {
    buffer_.reserve(kOutputBufferSize);
  }
  ~SystemOutputFile() override {
    file_.reset();
    if (!temporary_.empty()) RemoveNativeFile(temporary_);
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

  // Writes what is left, syncs and closes the file, and then puts it in
  // place. The first failure is raised; the file is closed in any case, and
  // a staged one is then removed by the destructor.
  void Close() override {
    if (file_ == nullptr) return;
    std::unique_ptr<NativeFile> file = std::move(file_);
    std::string rest = std::move(buffer_);
    try {
      file->Write(rest);
      if (!temporary_.empty()) file->Sync();
    } catch (const Error&) {
      file.reset();  // closed, its own failure ignored: the first one counts
      throw;
    }
    file->Close();
    if (temporary_.empty()) return;
    MoveNativeFileOver(temporary_, target_);
    temporary_.clear();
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
  NativePath temporary_;
  NativePath target_;
  std::string buffer_;
};

// Checks that the file is open before each operation: a closed file raises 52.
class CheckedFile {
 protected:
  explicit CheckedFile(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {}

  // The native file, still open; raises 52 once it has been closed.
  NativeFile& RequireOpen() {
    if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber);
    return *file_;
  }
  int64_t OpenLength() { return RequireOpen().Length(); }
  size_t ReadOpenAt(int64_t offset, char* buffer, size_t size) {
    NativeFile& file = RequireOpen();
    CheckRange(offset, size);
    return size == 0 ? 0 : file.ReadAt(offset, buffer, size);
  }
  void CloseFile() {
    if (file_ == nullptr) return;
    std::unique_ptr<NativeFile> file = std::move(file_);
    file->Close();
  }

 private:
  std::unique_ptr<NativeFile> file_;
};

class SystemInputFile : public InputFile, private CheckedFile {
 public:
  explicit SystemInputFile(std::unique_ptr<NativeFile> file) : CheckedFile(std::move(file)) {}

  size_t Read(char* buffer, size_t size) override {
    return size == 0 ? 0 : RequireOpen().Read(buffer, size);
  }

  int64_t Length() override { return OpenLength(); }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    return ReadOpenAt(offset, buffer, size);
  }
};

class SystemBinaryFile : public BinaryFile, private CheckedFile {
 public:
  explicit SystemBinaryFile(std::unique_ptr<NativeFile> file) : CheckedFile(std::move(file)) {}

  int64_t Length() override { return OpenLength(); }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    return ReadOpenAt(offset, buffer, size);
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    NativeFile& file = RequireOpen();
    CheckRange(offset, bytes.size());
    if (!bytes.empty()) file.WriteAt(offset, bytes);
  }

  void Sync() override { RequireOpen().Sync(); }

  void Close() override { CloseFile(); }
};

// The native file is opened with kAppend: it holds the lock, and each write
// lands at the end of the file however others append to it.
class SystemAppendFile : public AppendFile, private CheckedFile {
 public:
  explicit SystemAppendFile(std::unique_ptr<NativeFile> file) : CheckedFile(std::move(file)) {}

  int64_t Length() override { return OpenLength(); }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    return ReadOpenAt(offset, buffer, size);
  }

  void Truncate(int64_t length) override {
    NativeFile& file = RequireOpen();
    CheckRange(length, 0);
    file.Truncate(length);
  }

  void Append(std::string_view bytes) override {
    NativeFile& file = RequireOpen();
    if (bytes.empty()) return;
    const int64_t before = file.Length();
    try {
      file.Write(bytes);
    } catch (const Error&) {
      // A part of the bytes may have gone out (a disk that filled up on the
      // way): take it back, so that no torn line stays for the next writer to
      // run on from.
      try {
        if (file.Length() > before) file.Truncate(before);
      } catch (const Error&) {
        // The first failure is the one to report.
      }
      throw;
    }
  }

  void Close() override { CloseFile(); }
};

// How a written file will take the place of `name`: every refusal that comes
// before anything is created, for the create and for the dry run's check
// alike.
NativeReplacement PlannedReplacement(std::string_view name) {
  CheckName(name);
  return PlanReplacement(name);
}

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
    NativeReplacement replacement = PlannedReplacement(name);
    if (replacement.in_place) {
      return std::make_unique<SystemOutputFile>(OpenNativeFile(name, NativeOpenMode::kCreate), "",
                                                "");
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      NativePath temporary = replacement.directory + TemporaryName();
      std::unique_ptr<NativeFile> file = CreateNewNativeFile(temporary, replacement);
      if (file == nullptr) continue;  // the name is taken: draw another
      return std::make_unique<SystemOutputFile>(std::move(file), std::move(temporary),
                                                replacement.target);
    }
    Raise(ErrorCode::kPathFileAccessError);
  }

  void CheckForWriting(std::string_view name) override { PlannedReplacement(name); }

  std::unique_ptr<BinaryFile> OpenForReadWrite(std::string_view name) override {
    CheckName(name);
    return std::make_unique<SystemBinaryFile>(OpenNativeFile(name, NativeOpenMode::kReadWrite));
  }

  std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) override {
    CheckName(name);
    std::unique_ptr<NativeFile> file = OpenNativeFile(name, NativeOpenMode::kReadNormal);
    if (file == nullptr) return nullptr;
    return std::make_unique<SystemBinaryFile>(std::move(file));
  }

  std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override {
    CheckName(name);
    return std::make_unique<SystemAppendFile>(OpenNativeFile(name, NativeOpenMode::kAppend));
  }

  // A name not there yet is known by its directory and its last component,
  // compared without regard to the case of ASCII letters, as the opens
  // resolve names.
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::optional<NativeLocation> location = LocateNativeFile(name);
    if (!location) return std::nullopt;
    return FileIdentity{location->volume, location->file, UpperAscii(location->new_name)};
  }

 private:
  // "TIERLOG-XXXXXX.TMP" with six random letters and digits.
  std::string TemporaryName() {
    constexpr std::string_view kLetters =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string name = "TIERLOG-";
    // The distribution draws an index of size_t, however wide the engine.
    std::uniform_int_distribution<size_t> letter(0, kLetters.size() - 1);
    for (int i = 0; i < 6; ++i) name += kLetters[letter(random_)];
    return name + ".TMP";
  }

  // Seeded from the system's random source and the clock, so that runs
  // started together draw different names.
  std::mt19937_64 random_{
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace tierlog
