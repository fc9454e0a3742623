// The native file calls over a disk in memory, recorded.
#include "support/recording_native_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tierlog::test {
namespace {

// `name` as a path of the disk: "/" between directories, no leading "./".
std::string PathOf(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.starts_with("./")) path.erase(0, 2);
  return path;
}

// The directory part of `path` ("" for the current directory) and its last
// component.
std::pair<std::string, std::string> Split(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// `directory` as NativeReplacement holds it: empty or ending in "/".
std::string WithSeparator(const std::string& directory) {
  return directory.empty() ? "" : directory + "/";
}

// A temporary file's name with its random letters masked, so that records
// compare alike from run to run.
std::string Masked(std::string path) {
  const size_t at = path.find("TIERLOG-");
  if (at != std::string::npos && path.size() == at + 18 && path.ends_with(".TMP")) {
    path.replace(at + 8, 6, "XXXXXX");
  }
  return path.empty() ? "." : path;
}

// A change to the bytes of `file`.
DiskChange OfFile(DiskChange::Kind kind, int file, int64_t offset = 0, std::string bytes = "") {
  DiskChange change;
  change.kind = kind;
  change.file = file;
  change.offset = offset;
  change.bytes = std::move(bytes);
  return change;
}

// A change to the names of `directory`.
DiskChange OfDirectory(DiskChange::Kind kind, std::string directory, std::string name = "",
                       int file = 0, std::string to = "") {
  DiskChange change;
  change.kind = kind;
  change.directory = std::move(directory);
  change.name = std::move(name);
  change.file = file;
  change.to = std::move(to);
  return change;
}

}  // namespace

std::optional<std::string> Disk::Contents(std::string_view path) const {
  auto [directory, name] = Split(PathOf(path));
  auto found = directories.find(directory);
  if (found == directories.end()) return std::nullopt;
  auto entry = found->second.find(name);
  if (entry == found->second.end()) return std::nullopt;
  return files.at(entry->second);
}

void Apply(const DiskChange& change, Disk* disk) {
  switch (change.kind) {
    case DiskChange::kWrite: {
      std::string& bytes = disk->files[change.file];
      const size_t at = static_cast<size_t>(change.offset);
      if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size(), '\0');
      bytes.replace(at, change.bytes.size(), change.bytes);
      break;
    }
    case DiskChange::kTruncate:
      disk->files[change.file].resize(static_cast<size_t>(change.offset), '\0');
      break;
    case DiskChange::kLink: disk->directories[change.directory][change.name] = change.file; break;
    case DiskChange::kUnlink: disk->directories[change.directory].erase(change.name); break;
    case DiskChange::kRename: {
      std::map<std::string, int>& names = disk->directories[change.directory];
      auto from = names.find(change.name);
      if (from == names.end()) break;
      const int file = from->second;
      names.erase(from);
      names[change.to] = file;
      break;
    }
    case DiskChange::kSyncFile:
    case DiskChange::kSyncDirectory: break;
  }
}

// An open file of the disk. Reads see the file's bytes as they stand.
class RecordingNativeFiles::File : public NativeFile {
 public:
  File(RecordingNativeFiles* owner, int file, std::string name, bool append, bool lock_file)
      : owner_(owner),
        file_(file),
        name_(std::move(name)),
        append_(append),
        lock_file_(lock_file) {}
  ~File() override {
    if (!closed_) owner_->calls.push_back("drop " + Masked(name_));
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  size_t Read(char* buffer, size_t size) override {
    size_t count = ReadAt(static_cast<int64_t>(position_), buffer, size);
    position_ += count;
    return count;
  }

  void Write(std::string_view bytes) override {
    const int64_t at = append_ ? Length() : static_cast<int64_t>(position_);
    const NativeFault* fault = owner_->Call("write", name_, std::to_string(bytes.size()));
    if (fault != nullptr) bytes = bytes.substr(0, std::min(fault->short_write, bytes.size()));
    if (!bytes.empty()) owner_->Change(OfFile(DiskChange::kWrite, file_, at, std::string(bytes)));
    position_ = static_cast<size_t>(at) + bytes.size();
    if (fault != nullptr) Raise(fault->error);
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    const NativeFault* fault = owner_->Call(
        "write-at", name_, std::to_string(offset) + " " + std::to_string(bytes.size()));
    if (fault != nullptr) bytes = bytes.substr(0, std::min(fault->short_write, bytes.size()));
    if (!bytes.empty())
      owner_->Change(OfFile(DiskChange::kWrite, file_, offset, std::string(bytes)));
    if (fault != nullptr) Raise(fault->error);
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    const std::string& bytes = owner_->disk.files[file_];
    const size_t start = std::min(static_cast<size_t>(offset), bytes.size());
    const size_t count = std::min(size, bytes.size() - start);
    if (count > 0) std::memcpy(buffer, bytes.data() + start, count);
    return count;
  }

  int64_t Length() override { return static_cast<int64_t>(owner_->disk.files[file_].size()); }

  void Truncate(int64_t length) override {
    owner_->Call("truncate", name_, std::to_string(length));
    owner_->Change(OfFile(DiskChange::kTruncate, file_, length));
  }

  void Sync() override {
    owner_->Call("sync", name_, "");
    owner_->Change(OfFile(DiskChange::kSyncFile, file_));
  }

  bool TryLock() override {
    const bool taken = !(lock_file_ && owner_->lock_held_elsewhere);
    owner_->Call("lock", name_, taken ? "" : "busy");
    return taken;
  }

  void Close() override {
    closed_ = true;
    owner_->Call("close", name_, "");
  }

 private:
  RecordingNativeFiles* owner_;
  int file_;
  std::string name_;
  bool append_;
  bool lock_file_;
  size_t position_ = 0;
  bool closed_ = false;
};

RecordingNativeFiles::RecordingNativeFiles() { disk.directories[""]; }

RecordingNativeFiles::~RecordingNativeFiles() = default;

void RecordingNativeFiles::AddDirectory(const std::string& path) { disk.directories[path]; }

void RecordingNativeFiles::AddFile(const std::string& path, std::string bytes) {
  auto [directory, name] = Split(PathOf(path));
  const int file = next_file_++;
  disk.directories[directory][name] = file;
  disk.files[file] = std::move(bytes);
}

void RecordingNativeFiles::MarkLasting() {
  lasting_ = disk;
  calls.clear();
  changes.clear();
}

void RecordingNativeFiles::Inject(const NativeFault& fault) { faults_.emplace_back(fault, 0); }

const NativeFault* RecordingNativeFiles::Call(std::string_view verb, std::string_view name,
                                              std::string_view detail) {
  std::string line = std::string(verb) + " " + Masked(std::string(name));
  if (!detail.empty()) line += " " + std::string(detail);
  const NativeFault* striking = nullptr;
  for (auto& [fault, count] : faults_) {
    if (fault.call != verb) continue;
    if (!fault.name.empty() && fault.name != Masked(std::string(name))) continue;
    if (++count == fault.nth) striking = &fault;
  }
  calls.push_back(striking == nullptr ? line : line + " fails");
  if (striking != nullptr && verb != "write" && verb != "write-at") Raise(striking->error);
  return striking;
}

void RecordingNativeFiles::Change(DiskChange change) {
  Apply(change, &disk);
  changes.push_back(std::move(change));
}

int RecordingNativeFiles::Create(const std::string& path) {
  auto [directory, name] = Split(path);
  const int file = next_file_++;
  disk.files[file];
  Change(OfDirectory(DiskChange::kLink, directory, name, file));
  return file;
}

int RecordingNativeFiles::FileAt(const std::string& path) const {
  auto [directory, name] = Split(path);
  auto found = disk.directories.find(directory);
  if (found == disk.directories.end()) return 0;
  auto entry = found->second.find(name);
  return entry == found->second.end() ? 0 : entry->second;
}

std::unique_ptr<NativeFile> RecordingNativeFiles::Open(std::string_view name, NativeOpenMode mode) {
  const std::string path = PathOf(name);
  const bool reading = mode != NativeOpenMode::kCreate;
  Call("open", path, reading ? "read" : "create");
  int file = FileAt(path);
  if (reading) {
    if (file == 0) {
      if (disk.directories.count(Split(path).first) == 0) Raise(ErrorCode::kPathNotFound);
      return nullptr;
    }
  } else {
    if (disk.directories.count(Split(path).first) == 0) Raise(ErrorCode::kPathNotFound);
    if (file == 0) {
      file = Create(path);
    } else {
      Change(OfFile(DiskChange::kTruncate, file));
    }
  }
  return std::make_unique<File>(this, file, path, false, false);
}

NativeAppendFile RecordingNativeFiles::OpenForAppending(std::string_view name) {
  const std::string path = PathOf(name);
  int file = FileAt(path);
  Call("open-append", path, file == 0 ? "new" : "");
  if (refused_links.count(path) != 0) Raise(ErrorCode::kPathFileAccessError);
  const std::string directory = Split(path).first;
  if (disk.directories.count(directory) == 0) Raise(ErrorCode::kPathNotFound);
  const bool created = file == 0;
  if (created) file = Create(path);
  return NativeAppendFile{std::make_unique<File>(this, file, path, true, false), path,
                          WithSeparator(directory), created};
}

void RecordingNativeFiles::RemoveCreatedFile(NativeAppendFile file) {
  Call("remove-created", file.path, "");
  Unlink(file.path);
  file.file.reset();
}

NativeReplacement RecordingNativeFiles::PlanReplacement(std::string_view name) {
  const std::string path = PathOf(name);
  Call("plan", path, "");
  if (refused_links.count(path) != 0) Raise(ErrorCode::kPathFileAccessError);
  const std::string directory = Split(path).first;
  if (disk.directories.count(directory) == 0) Raise(ErrorCode::kPathNotFound);
  if (disk.directories.count(path) != 0) Raise(ErrorCode::kPathFileAccessError);
  NativeReplacement replacement;
  replacement.target = path;
  replacement.directory = WithSeparator(directory);
  replacement.replaces = FileAt(path) != 0;
  return replacement;
}

std::unique_ptr<NativeFile> RecordingNativeFiles::CreateNew(const NativePath& path,
                                                            const NativeReplacement&) {
  Call("create-new", path, "");
  if (FileAt(path) != 0) return nullptr;
  return std::make_unique<File>(this, Create(path), path, false, false);
}

void RecordingNativeFiles::MoveOver(const NativePath& from, const NativePath& to) {
  Call("move", Masked(from) + " " + to, "");
  auto [directory, name] = Split(from);
  auto [to_directory, to_name] = Split(to);
  if (directory != to_directory || FileAt(from) == 0) Raise(ErrorCode::kPathFileAccessError);
  Change(OfDirectory(DiskChange::kRename, directory, name, 0, to_name));
}

void RecordingNativeFiles::SyncDirectory(const NativePath& directory) {
  std::string path = directory;
  if (path.ends_with('/')) path.pop_back();
  Call("sync-directory", path, "");
  Change(OfDirectory(DiskChange::kSyncDirectory, path));
}

void RecordingNativeFiles::SyncFile(const NativePath& path) {
  Call("sync-file", path, "");
  if (const int file = FileAt(path); file != 0) Change(OfFile(DiskChange::kSyncFile, file));
}

void RecordingNativeFiles::Remove(const NativePath& path) {
  Call("remove", path, "");
  if (FileAt(path) != 0) Unlink(path);
}

void RecordingNativeFiles::Unlink(const std::string& path) {
  auto [directory, name] = Split(path);
  Change(OfDirectory(DiskChange::kUnlink, directory, name));
}

// Files are numbered from 1 on volume 1, directories on volume 2.
std::optional<NativeLocation> RecordingNativeFiles::Locate(std::string_view name) {
  const std::string path = PathOf(name);
  if (int file = FileAt(path); file != 0) return NativeLocation{1, static_cast<uint64_t>(file), ""};
  auto [directory, last] = Split(path);
  auto found = disk.directories.find(directory);
  if (found == disk.directories.end() || last.empty()) return std::nullopt;
  const auto index = static_cast<uint64_t>(std::distance(disk.directories.begin(), found));
  return NativeLocation{2, index, last};
}

std::vector<std::string> RecordingNativeFiles::ListFiles(const NativePath& directory) {
  std::string path = directory;
  if (path.ends_with('/')) path.pop_back();
  Call("list", path, "");
  std::vector<std::string> names;
  auto found = disk.directories.find(path);
  if (found == disk.directories.end()) return names;
  for (const auto& entry : found->second) names.push_back(entry.first);
  return names;
}

NativeLockFile RecordingNativeFiles::OpenLockFile(const NativePath& path, bool create) {
  try {
    Call("open-lock", path, create ? "" : "existing");
  } catch (const Error&) {
    return {nullptr, UnusableLockFile::kCannotOpen};
  }
  if (disk.directories.count(Split(path).first) == 0) return {};
  int file = FileAt(path);
  if (file == 0 && !create) return {};
  if (file == 0) file = Create(path);
  return {std::make_unique<File>(this, file, path, false, true), std::nullopt};
}

std::optional<RefusedLink> RecordingNativeFiles::FindRefusedLink(std::string_view name) {
  auto found = refused_links.find(PathOf(name));
  if (found == refused_links.end()) return std::nullopt;
  return found->second;
}

}  // namespace tierlog::test
