// The native file calls over a disk in memory, recorded.
#include "support/recording_native_files.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace tierlog::test {
namespace {

// `name` as a path of the disk: "/" between directories, no leading "./".
std::string PathOf(std::string_view name) {
  std::string path(name);
  // Names written with either separator must come to the same key, since Disk looks directories up
  // by their exact text: "OUT\REPORT.TXT" and "./OUT/REPORT.TXT" both become "OUT/REPORT.TXT".
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.starts_with("./")) path.erase(0, 2);
  return path;
}

// The directory part of `path` ("" for the current directory) and its last
// component.
std::pair<std::string, std::string> Split(const std::string& path) {
  // The cut is at the last slash, as a nested directory is one flat key: "A/B/C.TXT" gives {"A/B",
  // "C.TXT"}.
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
  // 18 is the 8 characters of "TIERLOG-", the 6 letters and the 4 of ".TMP", so the name must end
  // right there. "OUT/TIERLOG-a1b2c3.TMP" has `at` 4 and size 22, and becomes
  // "OUT/TIERLOG-XXXXXX.TMP".
  if (at != std::string::npos && path.size() == at + 18 && path.ends_with(".TMP")) {
    path.replace(at + 8, 6, "XXXXXX");
  }
  // The current directory is recorded and counted as ".", so a fault meant for it alone has to
  // carry that name.
  return path.empty() ? "." : path;
}

// The path of `name` in `directory`.
std::string Joined(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

[[noreturn]] void Fail(const NativeFault& fault) {
  if (fault.out_of_memory) throw std::bad_alloc();
  Raise(fault.error);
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
  // A name leads to a number and the number to the bytes. at() throws if a name leads to a number
  // without bytes, so whoever adds a name must also add an entry in `files`.
  return files.at(entry->second);
}

std::map<std::string, std::string> Disk::AllContents() const {
  std::map<std::string, std::string> contents;
  for (const auto& [directory, names] : directories) {
    // A file with several names appears once under each of them.
    for (const auto& [name, file] : names) contents[Joined(directory, name)] = files.at(file);
  }
  return contents;
}

// Besides the recorded disk, this runs on scratch disks that hold a single file or directory while
// power cut states are built. The operator[] lookups therefore create whatever entry is missing
// instead of failing.
void Apply(const DiskChange& change, Disk* disk) {
  switch (change.kind) {
    case DiskChange::kWrite: {
      std::string& bytes = disk->files[change.file];
      const size_t at = static_cast<size_t>(change.offset);
      // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make
      // it 7 long, with bytes 3 and 4 zero.
      if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size(), '\0');
      bytes.replace(at, change.bytes.size(), change.bytes);
      break;
    }
    case DiskChange::kTruncate:
      disk->files[change.file].resize(static_cast<size_t>(change.offset), '\0');
      break;
    case DiskChange::kLink: disk->directories[change.directory][change.name] = change.file; break;
    // Only the name goes. The bytes stay in `files`, where a File still open on them finds them by
    // number.
    case DiskChange::kUnlink: disk->directories[change.directory].erase(change.name); break;
    case DiskChange::kRename: {
      std::map<std::string, int>& names = disk->directories[change.directory];
      auto from = names.find(change.name);
      if (from == names.end()) break;
      // The number is copied out before the erase, which invalidates `from`. Assigning to the new
      // name then drops whatever file that name led to.
      const int file = from->second;
      names.erase(from);
      names[change.to] = file;
      break;
    }
    // A sync alters no bytes and no names. It counts only as a mark in the list of changes, before
    // which a power cut can lose nothing of that file or directory.
    case DiskChange::kSyncFile:
    case DiskChange::kSyncDirectory: break;
  }
}

// An open file of the disk. Reads see the file's bytes as they stand.
class RecordingNativeFiles::File : public NativeFile {
 public:
  // `replaced`: the file that this temporary file is to take the place of;
  // empty for any other file.
  File(RecordingNativeFiles* owner, int file, std::string name, bool append, bool lock_file,
       std::string replaced = "")
      : owner_(owner),
        file_(file),
        name_(std::move(name)),
        replaced_(std::move(replaced)),
        append_(append),
        lock_file_(lock_file) {}
  ~File() override {
    // A file let go without Close() leaves a "drop" line. It is pushed directly, not through
    // Call(), so it is neither counted nor open to a fault, which would throw out of a destructor.
    if (!closed_) owner_->calls.push_back("drop " + Masked(name_));
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  size_t Read(char* buffer, size_t size) override {
    size_t count =
        ReadAt(static_cast<int64_t>(position_), buffer, std::min(size, owner_->read_piece));
    // Moved only after ReadAt() returns, so a read struck by a fault leaves the position where it
    // was.
    position_ += count;
    return count;
  }

  // What fits on the disk goes in; a write that does not fit fails after it.
  void Write(std::string_view bytes) override {
    // An appending file writes at the current end, whatever its position, even when another open
    // File has lengthened it meanwhile.
    const size_t at = append_ ? Bytes().size() : position_;
    // For a write, Call() hands the fault back instead of raising it, so that the short part can
    // go in before Fail() below. It also has to come before Grow(), which marks the last recorded
    // line.
    const NativeFault* fault =
        owner_->Call("write", name_, std::to_string(bytes.size()), replaced_);
    if (fault != nullptr) bytes = bytes.substr(0, std::min(fault->short_write, bytes.size()));
    const size_t end = at + bytes.size();
    // Only bytes past the end need room. With 10 bytes in the file, a write of 6 at position 8
    // ends at 14 and grows it by 4; if the room is 1, `taken` is 1, the last 3 bytes are cut off
    // and the file ends at 11.
    const size_t growth = end > Bytes().size() ? end - Bytes().size() : 0;
    const size_t taken = owner_->Grow(growth);
    bytes = bytes.substr(0, bytes.size() - std::min(bytes.size(), growth - taken));
    if (!bytes.empty()) {
      owner_->Change(
          OfFile(DiskChange::kWrite, file_, static_cast<int64_t>(at), std::string(bytes)));
    }
    position_ = at + bytes.size();
    if (fault != nullptr) Fail(*fault);
    if (taken < growth) Raise(ErrorCode::kDiskFull);
  }

  // Over bytes already there: the disk takes no more room for them.
  void WriteAt(int64_t offset, std::string_view bytes) override {
    const NativeFault* fault = owner_->Call(
        "write-at", name_, std::to_string(offset) + " " + std::to_string(bytes.size()), replaced_);
    if (fault != nullptr) bytes = bytes.substr(0, std::min(fault->short_write, bytes.size()));
    if (!bytes.empty()) {
      owner_->Change(OfFile(DiskChange::kWrite, file_, offset, std::string(bytes)));
    }
    if (fault != nullptr) Fail(*fault);
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    // Strike() counts the read without adding a line to `calls`, which no lock guards, as several
    // threads may read at once.
    if (const NativeFault* fault = owner_->Strike("read", name_, replaced_)) Fail(*fault);
    const std::string& bytes = Bytes();
    // An offset at or past the end is held to the end, so such a read gives 0 bytes rather than an
    // error.
    const size_t start = std::min(static_cast<size_t>(offset), bytes.size());
    const size_t count = std::min(size, bytes.size() - start);
    if (count > 0) std::memcpy(buffer, bytes.data() + start, count);
    return count;
  }

  int64_t Length() override { return static_cast<int64_t>(Bytes().size()); }

  void Truncate(int64_t length) override {
    owner_->Call("truncate", name_, std::to_string(length), replaced_);
    const size_t size = Bytes().size();
    const size_t to = static_cast<size_t>(length);
    if (to > size) {
      // Lengthening is all or nothing. If 5 more bytes are wanted and the room is 3, Grow() takes
      // 3, Give() puts them back and the file keeps its length.
      const size_t taken = owner_->Grow(to - size);
      if (taken < to - size) {
        owner_->Give(taken);
        Raise(ErrorCode::kDiskFull);
      }
    }
    owner_->Change(OfFile(DiskChange::kTruncate, file_, length));
  }

  void Sync() override {
    // A fault raises here, before the change is recorded, so a failed sync does not count as one
    // when the power cut states are built.
    owner_->Call("sync", name_, "", replaced_);
    owner_->Change(OfFile(DiskChange::kSyncFile, file_));
  }

  bool TryLock() override {
    // Only a file from OpenLockFile() can be found busy. A fault on "lock" raises instead of
    // returning false.
    const bool taken = !(lock_file_ && owner_->lock_held_elsewhere);
    owner_->Call("lock", name_, taken ? "" : "busy");
    return taken;
  }

  void Close() override {
    // Set before the call that may raise, so that a failed close is not followed by a "drop" line
    // as well.
    closed_ = true;
    owner_->Call("close", name_, "", replaced_);
  }

 private:
  // The file's bytes; found without a change to the disk, as reads of
  // several threads need.
  const std::string& Bytes() const { return owner_->disk.files.at(file_); }

  // Not owned: the RecordingNativeFiles must outlive each File it hands out, since even the
  // destructor may write to its `calls`.
  RecordingNativeFiles* owner_;
  // Held by number, not by name, so the File still reaches its bytes after a rename or an unlink;
  // its calls go on being recorded under the name it was opened with.
  int file_;
  std::string name_;
  std::string replaced_;
  bool append_;
  bool lock_file_;
  size_t position_ = 0;
  bool closed_ = false;
};

// The lookup alone creates the current directory. Without it, opening a plain name would raise
// kPathNotFound.
RecordingNativeFiles::RecordingNativeFiles() { disk.directories[""]; }

RecordingNativeFiles::RecordingNativeFiles(const RecordingNativeFiles& other) = default;

RecordingNativeFiles::~RecordingNativeFiles() = default;

// The path is used as it stands, without PathOf(), so it needs "/" between directories and none at
// the end to be found later.
void RecordingNativeFiles::AddDirectory(const std::string& path) { disk.directories[path]; }

void RecordingNativeFiles::AddFile(const std::string& path, std::string bytes) {
  auto [directory, name] = Split(PathOf(path));
  // A path added twice gets a new number the second time. Nothing is recorded as a call or a
  // change, and no room is taken.
  const int file = next_file_++;
  disk.directories[directory][name] = file;
  disk.files[file] = std::move(bytes);
}

void RecordingNativeFiles::AddLink(const std::string& path, const std::string& existing) {
  auto [directory, name] = Split(PathOf(path));
  // Both names now lead to one number, so a write through either shows under both. `existing` must
  // already be there, as FileAt() gives 0 for a missing file.
  disk.directories[directory][name] = FileAt(PathOf(existing));
}

void RecordingNativeFiles::MarkLasting() {
  // The copy and the emptied list belong together: `changes` applied in order to `lasting_` lead
  // to the present disk. Counts and injected faults carry on.
  lasting_ = disk;
  calls.clear();
  changes.clear();
}

void RecordingNativeFiles::Inject(const NativeFault& fault) { faults_.emplace_back(fault, 0); }

int RecordingNativeFiles::Count(std::string_view call, std::string_view name) const {
  std::lock_guard<std::mutex> lock(counts_lock_.mutex);
  // An empty name gives the total of the call, as Strike() also counts each one under "". A
  // temporary file is found by its masked name.
  auto found = counts_.find(std::pair<std::string, std::string>(call, name));
  return found == counts_.end() ? 0 : found->second;
}

const NativeFault* RecordingNativeFiles::Strike(std::string_view verb, std::string_view name,
                                                std::string_view replaced) {
  const std::string masked = Masked(std::string(name));
  std::lock_guard<std::mutex> lock(counts_lock_.mutex);
  ++counts_[{std::string(verb), ""}];
  ++counts_[{std::string(verb), masked}];
  // Work on a temporary file also counts for the file it will replace, so a test can aim at
  // "OUT/REPORT.TXT" without knowing the random letters. The comparison prevents counting one call
  // twice under the same name.
  if (!replaced.empty() && replaced != masked)
    ++counts_[{std::string(verb), std::string(replaced)}];
  const NativeFault* striking = nullptr;
  // The loop does not stop at a match, because every matching fault has to count this call; if
  // several strike, the last injected wins. With `nth` 2, the second call is struck, and with
  // `persists` every later one too.
  for (auto& [fault, count] : faults_) {
    if (fault.call != verb) continue;
    if (!fault.name.empty() && fault.name != masked && fault.name != replaced) continue;
    ++count;
    if (count == fault.nth || (fault.persists && count > fault.nth)) striking = &fault;
  }
  return striking;
}

const NativeFault* RecordingNativeFiles::Call(std::string_view verb, std::string_view name,
                                              std::string_view detail, std::string_view replaced) {
  std::string line = std::string(verb) + " " + Masked(std::string(name));
  if (!detail.empty()) line += " " + std::string(detail);
  const NativeFault* striking = Strike(verb, name, replaced);
  // The line is recorded before the fault is raised, so a failed call shows in `calls` as well.
  calls.push_back(striking == nullptr ? line : line + " fails");
  if (striking != nullptr && verb != "write" && verb != "write-at") Fail(*striking);
  return striking;
}

// A cut gives back what it cuts; a name that goes may leave its file without
// a name, which gives back its bytes.
void RecordingNativeFiles::Change(DiskChange change) {
  size_t before = 0;
  int named = 0;  // the file whose name the change takes away
  if (change.kind == DiskChange::kTruncate) before = disk.files[change.file].size();
  // The file is looked up before Apply(), after which the name no longer leads to it. For a rename
  // it is the file at the new name, the one being replaced; 0 means there was none.
  if (change.kind == DiskChange::kUnlink) named = FileAt(Joined(change.directory, change.name));
  if (change.kind == DiskChange::kRename) named = FileAt(Joined(change.directory, change.to));
  Apply(change, &disk);
  if (change.kind == DiskChange::kTruncate && static_cast<size_t>(change.offset) < before) {
    Give(before - static_cast<size_t>(change.offset));
  }
  // This has to follow Apply(), since the search must no longer find the name just removed. A file
  // with another link keeps its room.
  if (named != 0) FreeWhenUnnamed(named);
  changes.push_back(std::move(change));
}

size_t RecordingNativeFiles::Grow(size_t wanted) {
  // SIZE_MAX stands for a disk without limit, on which no room is counted.
  if (room == SIZE_MAX) return wanted;
  const size_t taken = std::min(wanted, room);
  room -= taken;
  // Marks the line of the call that asked for the room, so the caller must have recorded it
  // already. A line that a fault has marked is not marked again.
  if (taken < wanted && !calls.back().ends_with(" fails")) calls.back() += " fails";
  return taken;
}

void RecordingNativeFiles::Give(size_t bytes) {
  // Held to SIZE_MAX - 1, so that giving bytes back never turns a limited disk into an unlimited
  // one.
  if (room != SIZE_MAX) room += std::min(bytes, SIZE_MAX - 1 - room);
}

void RecordingNativeFiles::FreeWhenUnnamed(int file) {
  for (const auto& [directory, names] : disk.directories) {
    for (const auto& [name, named] : names) {
      if (named == file) return;
    }
  }
  Give(disk.files[file].size());
}

int RecordingNativeFiles::Create(const std::string& path) {
  auto [directory, name] = Split(path);
  const int file = next_file_++;
  // Makes the empty bytes before any name leads to them. Applying the link would also create a
  // missing directory, which is why Open(), OpenForAppending() and OpenLockFile() check for it
  // first.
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
  // Recorded ahead of the checks, so an injected fault wins over a missing file or directory.
  Call("open", path, reading ? "read" : "create");
  int file = FileAt(path);
  if (reading) {
    if (file == 0) {
      // A missing file in a known directory is nullptr, while a missing directory raises.
      if (disk.directories.count(Split(path).first) == 0) Raise(ErrorCode::kPathNotFound);
      return nullptr;
    }
  } else {
    if (disk.directories.count(Split(path).first) == 0) Raise(ErrorCode::kPathNotFound);
    if (file == 0) {
      file = Create(path);
    } else {
      // The file is emptied in place and keeps its number, so its other names and open Files see
      // it empty too, and its bytes go back to the room.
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
  // Noted before Create() gives `file` a number, after which a new file could not be told from an
  // old one.
  const bool created = file == 0;
  if (created) file = Create(path);
  return NativeAppendFile{std::make_unique<File>(this, file, path, true, false), path,
                          WithSeparator(directory), created};
}

void RecordingNativeFiles::RemoveCreatedFile(NativeAppendFile file) {
  Call("remove-created", file.path, "");
  // The name goes while the file is still open. The reset after it adds a "drop" line if the file
  // was not closed.
  Unlink(file.path);
  file.file.reset();
}

NativeReplacement RecordingNativeFiles::PlanReplacement(std::string_view name) {
  const std::string path = PathOf(name);
  Call("plan", path, "");
  if (refused_links.count(path) != 0) Raise(ErrorCode::kPathFileAccessError);
  const std::string directory = Split(path).first;
  if (disk.directories.count(directory) == 0) Raise(ErrorCode::kPathNotFound);
  // The target is itself a directory, which a file cannot take the place of.
  if (disk.directories.count(path) != 0) Raise(ErrorCode::kPathFileAccessError);
  NativeReplacement replacement;
  replacement.target = path;
  replacement.directory = WithSeparator(directory);
  replacement.replaces = FileAt(path) != 0;
  return replacement;
}

std::unique_ptr<NativeFile> RecordingNativeFiles::CreateNew(const NativePath& path,
                                                            const NativeReplacement& replacement) {
  Call("create-new", path, "", replacement.target);
  // A taken name gives nullptr and leaves the file there untouched.
  if (FileAt(path) != 0) return nullptr;
  return std::make_unique<File>(this, Create(path), path, false, false, replacement.target);
}

void RecordingNativeFiles::MoveOver(const NativePath& from, const NativePath& to) {
  // `from` is masked here because Masked() knows a temporary name only at the end of its text, and
  // here `to` follows it. Passing `to` as the replaced name lets a fault on the target strike the
  // move.
  Call("move", Masked(from) + " " + to, "", to);
  auto [directory, name] = Split(from);
  auto [to_directory, to_name] = Split(to);
  // A kRename change carries a single directory, so a move between two cannot be recorded and
  // raises.
  if (directory != to_directory || FileAt(from) == 0) Raise(ErrorCode::kPathFileAccessError);
  Change(OfDirectory(DiskChange::kRename, directory, name, 0, to_name));
}

void RecordingNativeFiles::SyncDirectory(const NativePath& directory) {
  std::string path = directory;
  // Disk keys have no slash at the end: "OUT/" becomes "OUT", and the current directory stays "".
  if (path.ends_with('/')) path.pop_back();
  Call("sync-directory", path, "");
  Change(OfDirectory(DiskChange::kSyncDirectory, path));
}

void RecordingNativeFiles::SyncFile(const NativePath& path) {
  Call("sync-file", path, "");
  // A missing file leaves the call in the record but no change.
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
  // Two names of one file give equal locations, since the number decides and the name part is
  // empty.
  if (int file = FileAt(path); file != 0) return NativeLocation{1, static_cast<uint64_t>(file), ""};
  auto [directory, last] = Split(path);
  auto found = disk.directories.find(directory);
  if (found == disk.directories.end() || last.empty()) return std::nullopt;
  // The index is the directory's place in the sorted map: with "" and "OUT", a missing
  // "OUT/NEW.TXT" is {2, 1, "NEW.TXT"}. Adding a directory that sorts earlier shifts it, so
  // compare locations only while the directories stay the same.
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
  // Names come in the map's sorted order, and subdirectories are not among them, being keys of
  // their own.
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
  // Without `create`, a missing lock file is an empty result, not an unusable one.
  if (file == 0 && !create) return {};
  if (file == 0) file = Create(path);
  return {std::make_unique<File>(this, file, path, false, true), std::nullopt};
}

std::optional<RefusedLink> RecordingNativeFiles::FindRefusedLink(std::string_view name) {
  // The keys are compared in the form PathOf() gives, so links have to be entered that way.
  auto found = refused_links.find(PathOf(name));
  if (found == refused_links.end()) return std::nullopt;
  return found->second;
}

}  // namespace tierlog::test
