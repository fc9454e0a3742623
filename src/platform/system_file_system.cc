// The FileSystem interface over the system's native calls: the name checks,
// the output buffer, the staged replacement of a written file, whole appends
// and their one sync, the lock of the files a run replaces (with the removal
// of the temporary files earlier runs left), the identity of names and the
// offset checks that every system shares.
#include "platform/system_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/ascii_case.h"
#include "common/error.h"
#include "platform/native_file.h"

namespace tierlog {
namespace {

constexpr size_t kOutputBufferSize = 64 * 1024;

// A temporary file is "TIERLOG-", six of these letters and digits, ".TMP".
constexpr std::string_view kTemporaryPrefix = "TIERLOG-";
constexpr std::string_view kTemporaryLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kTemporaryRandomLength = 6;
constexpr std::string_view kTemporarySuffix = ".TMP";

// How long a wait for the lock sleeps between tries.
constexpr std::chrono::milliseconds kLockRetry{50};

// Why `name` cannot name a file on any system: 52 for an empty name, 64 for
// one with a NUL character in it; nullopt for a name the system may be asked
// about.
std::optional<ErrorCode> NameFault(std::string_view name) {
  if (name.empty()) return ErrorCode::kBadFileNameOrNumber;
  if (name.find('\0') != std::string_view::npos) return ErrorCode::kBadFileName;
  return std::nullopt;
}

// Raises the fault of NameFault(), if any.
void CheckName(std::string_view name) {
  if (std::optional<ErrorCode> fault = NameFault(name)) Raise(*fault);
}

// A negative offset, or one whose end does not fit in 64 bits, is refused
// before any arithmetic, as a failed read or write.
void CheckRange(int64_t offset, size_t size) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (offset < 0 || size > static_cast<uint64_t>(kMax - offset)) {
    Raise(ErrorCode::kDeviceIoError);
  }
}

// Whether `name` has exactly the form of the temporary files this program
// makes. Nothing else is ever taken for one.
bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporarySuffix.size() ||
      !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  std::string_view random = name.substr(kTemporaryPrefix.size(), kTemporaryRandomLength);
  return random.find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

// An output file whose Close() commits it. Written in place (a device, a
// pipe), it is the file itself. Staged, it is a temporary file beside the
// one it replaces: Close() writes it out, syncs it, moves it over the final
// name and syncs the directory; destroyed without a successful Close(), it
// is removed, so that the old file stays as it was.
class SystemOutputFile : public OutputFile {
 public:
  // `temporary` is empty for a file written in place.
  SystemOutputFile(NativeFiles* native, std::unique_ptr<NativeFile> file, NativePath temporary,
                   NativeReplacement replacement)
      : native_(native),
        file_(std::move(file)),
        temporary_(std::move(temporary)),
        replacement_(std::move(replacement)) {
    buffer_.reserve(kOutputBufferSize);
  }
  ~SystemOutputFile() override {
    file_.reset();
    if (!temporary_.empty()) native_->Remove(temporary_);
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

  // Writes what is left, syncs and closes the file, then puts it in place
  // and syncs the directory, so that the new name lasts too. The first
  // failure is raised; the file is closed in any case, and a staged one is
  // then removed by the destructor.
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
    native_->MoveOver(temporary_, replacement_.target);
    temporary_.clear();
    native_->SyncDirectory(replacement_.directory);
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

  NativeFiles* native_;
  std::unique_ptr<NativeFile> file_;
  NativePath temporary_;
  NativeReplacement replacement_;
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
  // The file, taken away: every later operation raises 52.
  std::unique_ptr<NativeFile> TakeFile() { return std::move(file_); }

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

  void Close() override { CloseFile(); }
};

// A file appended to, with the directory it is in and whether the run
// created it: what the one sync at the end of a run has to make last.
struct AppendedFile {
  NativePath path;
  NativePath directory;
  bool created = false;
};

// The native file was opened for appending: it holds the lock, and each write
// lands at the end of the file however others append to it. Each append that
// goes in is noted in `appended`, for SyncAppendedFiles().
class SystemAppendFile : public AppendFile, private CheckedFile {
 public:
  SystemAppendFile(NativeFiles* native, NativeAppendFile file, std::vector<AppendedFile>* appended)
      : CheckedFile(std::move(file.file)),
        native_(native),
        appended_(appended),
        where_{std::move(file.path), std::move(file.directory), file.created} {}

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
      CutBack(before);
      throw;
    }
    Noted();
  }

  void CutBack(int64_t length) noexcept override {
    try {
      NativeFile& file = RequireOpen();
      if (file.Length() > length) file.Truncate(length);
      // A file this open made and nothing is left in is taken away again.
      if (where_.created && file.Length() == 0) RemoveCreated();
    } catch (const Error&) {
      // The failure that stopped the appends is the one to report; a file
      // already taken away is left so.
    }
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    NativeFile& file = RequireOpen();
    CheckRange(offset, bytes.size());
    if (bytes.empty()) return;
    file.WriteAt(offset, bytes);
    Noted();
  }

  void Sync() override {
    RequireOpen().Sync();
    if (where_.created) native_->SyncDirectory(where_.directory);
  }

  void Close() override { CloseFile(); }

 private:
  void RemoveCreated() {
    native_->RemoveCreatedFile(NativeAppendFile{TakeFile(), where_.path, where_.directory, true});
  }

  void Noted() {
    for (AppendedFile& known : *appended_) {
      if (known.path == where_.path) {
        known.created = known.created || where_.created;
        return;
      }
    }
    appended_->push_back(where_);
  }

  NativeFiles* native_;
  std::vector<AppendedFile>* appended_;
  AppendedFile where_;
};

// The lock file in `directory` (as in NativeReplacement), without a leading
// "./", as the lines about it show it.
NativePath LockPathIn(const NativePath& directory) {
  NativePath path = directory + std::string(kLockFileName);
  return path.starts_with("./") ? path.substr(2) : path;
}

// One directory's lock file, known by the system's numbers for it so that
// two names in one directory take one lock, and every run takes the locks
// in the same order; or one that is there and cannot be used.
struct DirectoryLock {
  std::unique_ptr<NativeFile> file;
  NativePath path;
  NativePath directory;
  uint64_t volume = 0;
  uint64_t number = 0;
  std::optional<UnusableLockFile::Why> unusable;
};

class SystemOutputLock : public OutputLock {
 public:
  SystemOutputLock(NativeFiles* native, std::vector<DirectoryLock> locks,
                   std::vector<std::string> kept)
      : native_(native), locks_(std::move(locks)), kept_(std::move(kept)) {}

  bool Take(int64_t wait_milliseconds) override {
    for (const DirectoryLock& lock : locks_) {
      if (lock.unusable) Refuse(lock, *lock.unusable);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_milliseconds);
    while (taken_ < locks_.size()) {
      const DirectoryLock& lock = locks_[taken_];
      bool taken = false;
      try {
        taken = lock.file->TryLock();
      } catch (const Error&) {
        Refuse(lock, UnusableLockFile::kCannotLock);
      }
      if (taken) {
        ++taken_;
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(kLockRetry, deadline - now));
    }
    if (!cleared_) {
      cleared_ = true;
      RemoveLeftTemporaries();
    }
    return true;
  }

  std::optional<UnusableLockFile> Unusable() const override { return unusable_; }

 private:
  [[noreturn]] void Refuse(const DirectoryLock& lock, UnusableLockFile::Why why) {
    unusable_ = UnusableLockFile{lock.path, why};
    Raise(ErrorCode::kPathFileAccessError);
  }

  // Under the lock no other run of this program is writing in these
  // directories, so every temporary file there was left by a run that ended
  // before moving it into place; unless it is one of the run's own files
  // under such a name.
  void RemoveLeftTemporaries() {
    std::vector<std::pair<uint64_t, uint64_t>> own;
    for (const std::string& name : kept_) {
      if (NameFault(name)) continue;
      std::optional<NativeLocation> location = native_->Locate(name);
      if (location && location->new_name.empty()) {
        own.emplace_back(location->volume, location->file);
      }
    }
    for (const DirectoryLock& lock : locks_) {
      for (const std::string& name : native_->ListFiles(lock.directory)) {
        if (!IsTemporaryName(name)) continue;
        const NativePath path = lock.directory + name;
        std::optional<NativeLocation> location = native_->Locate(path);
        const bool kept =
            location && std::find(own.begin(), own.end(),
                                  std::make_pair(location->volume, location->file)) != own.end();
        if (!kept) native_->Remove(path);
      }
    }
  }

  NativeFiles* native_;
  std::vector<DirectoryLock> locks_;
  std::vector<std::string> kept_;
  size_t taken_ = 0;
  bool cleared_ = false;
  std::optional<UnusableLockFile> unusable_;
};

class SystemFileSystem : public FileSystem {
 public:
  SystemFileSystem(NativeFiles* native, std::unique_ptr<NativeFiles> owned)
      : native_(native), owned_(std::move(owned)) {}

  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override {
    CheckName(name);
    std::unique_ptr<NativeFile> file =
        native_->Open(name, mode == ReadMode::kShared ? NativeOpenMode::kReadShared
                                                      : NativeOpenMode::kReadNormal);
    if (file == nullptr) return nullptr;
    return std::make_unique<SystemInputFile>(std::move(file));
  }

  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
    return CreateReplacement(name);
  }

  std::unique_ptr<OutputFile> CreateBinaryForWriting(std::string_view name) override {
    return CreateReplacement(name);
  }

  void CheckForWriting(std::string_view name) override { PlannedReplacement(name); }

  std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) override {
    CheckName(name);
    std::unique_ptr<NativeFile> file = native_->Open(name, NativeOpenMode::kReadNormal);
    if (file == nullptr) return nullptr;
    return std::make_unique<SystemBinaryFile>(std::move(file));
  }

  std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override {
    CheckName(name);
    return std::make_unique<SystemAppendFile>(native_, native_->OpenForAppending(name), &appended_);
  }

  // The file's bytes first, then the directory that holds a new file's name,
  // so that the name never lasts without them.
  void SyncAppendedFiles() override {
    std::vector<AppendedFile> appended = std::move(appended_);
    appended_.clear();
    for (const AppendedFile& file : appended) {
      native_->SyncFile(file.path);
      if (file.created) native_->SyncDirectory(file.directory);
    }
  }

  std::unique_ptr<OutputLock> LockForReplacing(const std::vector<std::string>& names,
                                               const std::vector<std::string>& kept) override {
    std::vector<DirectoryLock> locks;
    for (const std::string& name : names) {
      std::optional<DirectoryLock> lock = LockOf(name);
      if (!lock) continue;
      bool known = std::any_of(locks.begin(), locks.end(), [&](const DirectoryLock& other) {
        return lock->unusable || other.unusable
                   ? other.path == lock->path
                   : other.volume == lock->volume && other.number == lock->number;
      });
      if (!known) locks.push_back(std::move(*lock));
    }
    std::sort(locks.begin(), locks.end(), [](const DirectoryLock& a, const DirectoryLock& b) {
      return std::tie(a.volume, a.number) < std::tie(b.volume, b.number);
    });
    return std::make_unique<SystemOutputLock>(native_, std::move(locks), kept);
  }

  std::optional<std::string> LockFileOf(std::string_view name) override {
    std::optional<NativeReplacement> replaced = ReplacedIn(name);
    if (!replaced) return std::nullopt;
    return LockPathIn(replaced->directory);
  }

  std::optional<UnusableLockFile> FindUnusableLockFile(
      const std::vector<std::string>& names) override {
    for (const std::string& name : names) {
      std::optional<std::string> path = LockFileOf(name);
      if (!path) continue;
      NativeLockFile opened = native_->OpenLockFile(*path, false);
      if (opened.unusable) return UnusableLockFile{*path, *opened.unusable};
    }
    return std::nullopt;
  }

  std::optional<RefusedLink> FindRefusedLink(std::string_view name) override {
    if (NameFault(name)) return std::nullopt;
    return native_->FindRefusedLink(name);
  }

  // A name not there yet is known by its directory and its last component,
  // compared without regard to the case of ASCII letters, as the opens
  // resolve names.
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    if (NameFault(name)) return std::nullopt;
    std::optional<NativeLocation> location = native_->Locate(name);
    if (!location) return std::nullopt;
    return FileIdentity{location->volume, location->file, UpperAscii(location->new_name)};
  }

 private:
  // How a written file will take the place of `name`: every refusal that
  // comes before anything is created, for the create and for the dry run's
  // check alike.
  NativeReplacement PlannedReplacement(std::string_view name) {
    CheckName(name);
    return native_->PlanReplacement(name);
  }

  // The staged replacement of `name`: a new temporary file beside the file
  // it replaces.
  std::unique_ptr<OutputFile> CreateReplacement(std::string_view name) {
    NativeReplacement replacement = PlannedReplacement(name);
    if (replacement.in_place) {
      return std::make_unique<SystemOutputFile>(
          native_, native_->Open(name, NativeOpenMode::kCreate), "", NativeReplacement{});
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      NativePath temporary = replacement.directory + TemporaryName();
      std::unique_ptr<NativeFile> file = native_->CreateNew(temporary, replacement);
      if (file == nullptr) continue;  // the name is taken: draw another
      return std::make_unique<SystemOutputFile>(native_, std::move(file), std::move(temporary),
                                                std::move(replacement));
    }
    Raise(ErrorCode::kPathFileAccessError);
  }

  // How `name` is replaced where it needs a lock; nullopt where it cannot be
  // replaced (its write fails later, where it always did) or is written in
  // place.
  std::optional<NativeReplacement> ReplacedIn(std::string_view name) {
    if (NameFault(name)) return std::nullopt;
    NativeReplacement replacement;
    try {
      replacement = native_->PlanReplacement(name);
    } catch (const Error&) {
      return std::nullopt;
    }
    if (replacement.in_place) return std::nullopt;
    return replacement;
  }

  // The lock file of the directory where `name` is replaced; nullopt where
  // there is nothing to lock: a name that needs no lock, or a directory where
  // no lock file can be made (nothing can be replaced there either).
  std::optional<DirectoryLock> LockOf(std::string_view name) {
    std::optional<NativeReplacement> replaced = ReplacedIn(name);
    if (!replaced) return std::nullopt;
    DirectoryLock lock;
    lock.path = LockPathIn(replaced->directory);
    lock.directory = replaced->directory;
    NativeLockFile opened = native_->OpenLockFile(lock.path, true);
    if (opened.unusable) {
      lock.unusable = opened.unusable;
      return lock;
    }
    if (opened.file == nullptr) return std::nullopt;
    lock.file = std::move(opened.file);
    std::optional<NativeLocation> location = native_->Locate(lock.path);
    if (!location) return std::nullopt;
    lock.volume = location->volume;
    lock.number = location->file;
    return lock;
  }

  // "TIERLOG-XXXXXX.TMP" with six random letters and digits.
  std::string TemporaryName() {
    std::string name(kTemporaryPrefix);
    // The distribution draws an index of size_t, however wide the engine.
    std::uniform_int_distribution<size_t> letter(0, kTemporaryLetters.size() - 1);
    for (size_t i = 0; i < kTemporaryRandomLength; ++i) name += kTemporaryLetters[letter(random_)];
    return name + std::string(kTemporarySuffix);
  }

  NativeFiles* native_;
  std::unique_ptr<NativeFiles> owned_;  // the system's own, or none
  std::vector<AppendedFile> appended_;
  // Seeded from the system's random source and the clock, so that runs
  // started together draw different names.
  std::mt19937_64 random_{
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  std::unique_ptr<NativeFiles> native = NewSystemNativeFiles();
  NativeFiles* calls = native.get();
  return std::make_unique<SystemFileSystem>(calls, std::move(native));
}

std::unique_ptr<FileSystem> NewSystemFileSystem(NativeFiles* native) {
  return std::make_unique<SystemFileSystem>(native, nullptr);
}

}  // namespace tierlog
