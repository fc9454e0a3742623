// The files held in memory, and the faults that strike their operations.
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace tierlog::test {
namespace {

// Turns a fault into its exception; out_of_memory takes precedence over the fault's error code.
[[noreturn]] void Fail(const Fault& fault) {
  if (fault.out_of_memory) throw std::bad_alloc();
  Raise(fault.error);
}

// An offset at or past the end copies nothing and returns 0. Of 10 bytes, offset 8 with size 4
// copies 2.
size_t CopyOut(const std::string& bytes, int64_t offset, char* buffer, size_t size) {
  size_t start = std::min(static_cast<size_t>(offset), bytes.size());
  size_t count = std::min(size, bytes.size() - start);
  if (count > 0) std::memcpy(buffer, bytes.data() + start, count);
  return count;
}

}  // namespace

// Reads from a copy of the bytes made at opening, so later changes to the file do not show.
class MemoryFileSystem::Input : public InputFile {
 public:
  Input(MemoryFileSystem* owner, std::string name, std::string bytes)
      : owner_(owner), name_(std::move(name)), bytes_(std::move(bytes)) {}
  size_t Read(char* buffer, size_t size) override {
    owner_->Check(FileOp::kRead, name_);
    // Each Read() gives at most read_piece bytes, so a caller meets short reads before the end.
    // ReadAt() has no such limit and does not move position_.
    size_t count = CopyOut(bytes_, static_cast<int64_t>(position_), buffer,
                           std::min(size, owner_->read_piece));
    position_ += count;
    return count;
  }
  int64_t Length() override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    owner_->Check(FileOp::kRead, name_);
    return CopyOut(bytes_, offset, buffer, size);
  }

 private:
  MemoryFileSystem* owner_;
  std::string name_;
  std::string bytes_;
  size_t position_ = 0;
};

// Holds its bytes apart until Close() puts them in place of the file.
class MemoryFileSystem::Output : public OutputFile {
 public:
  Output(MemoryFileSystem* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  ~Output() override {
    if (!closed_ && owner_->room != SIZE_MAX) owner_->room += bytes_.size();
  }
  void Write(std::string_view bytes) override {
    if (closed_) Raise(ErrorCode::kBadFileNameOrNumber);
    // Next() is used instead of Check() because the fault's short_write is needed: with 3, a write
    // of "abcdef" keeps "abc" and then fails.
    if (const Fault* fault = owner_->Next(FileOp::kWrite, name_)) {
      Append(bytes.substr(0, std::min(fault->short_write, bytes.size())));
      Fail(*fault);
    }
    Append(bytes);
  }
  void Close() override {
    if (closed_) return;
    // A fault here strikes before anything changes: the old file stays and the output stays open,
    // so Close() can be tried again.
    owner_->Check(FileOp::kReplace, name_);
    closed_ = true;
    ++owner_->closes;
    std::string& file = owner_->files[name_];
    if (owner_->room != SIZE_MAX) owner_->room += file.size();
    file = std::move(bytes_);
  }

 private:
  // Room is taken as the bytes arrive, while the old file still holds its own. With room for 10
  // bytes, 12 new ones raise kDiskFull even if they would replace a file of 8.
  void Append(std::string_view bytes) {
    owner_->Grow(bytes_.size(), bytes_.size() + bytes.size());
    bytes_.append(bytes);
  }

  MemoryFileSystem* owner_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
};

// A file written where it stands in `files`, and read there at offsets.
template <typename Interface>
class MemoryFileSystem::Stored : public Interface {
 public:
  // Indexing `files` creates an empty entry for a missing name, so callers that must tell missing
  // files apart look first. The lookup uses name_, set before bytes_ by declaration order, because
  // the parameter has been moved from.
  Stored(MemoryFileSystem* owner, std::string name)
      : owner_(owner), name_(std::move(name)), bytes_(&owner->files[name_]) {}
  int64_t Length() override { return static_cast<int64_t>(bytes_->size()); }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    owner_->Check(FileOp::kRead, name_);
    return CopyOut(*bytes_, offset, buffer, size);
  }

 protected:
  MemoryFileSystem* owner_;
  std::string name_;
  std::string* bytes_;
};

class MemoryFileSystem::Binary : public Stored<BinaryFile> {
 public:
  using Stored::Stored;
  void Close() override {
    owner_->Check(FileOp::kClose, name_);
    ++owner_->closes;
  }
};

// Changes go straight into the stored file and show at once to other readers of the entry; Close()
// publishes nothing.
class MemoryFileSystem::Appending : public Stored<AppendFile> {
 public:
  Appending(MemoryFileSystem* owner, std::string name, bool created)
      : Stored(owner, std::move(name)), created_(created) {}
  void Truncate(int64_t length) override {
    Present();
    owner_->Check(FileOp::kTruncate, name_);
    owner_->Resize(bytes_, static_cast<size_t>(length));
  }
  // Whole or not at all, a short write included. A file this open made and
  // nothing went into is removed again.
  void Append(std::string_view bytes) override {
    Present();
    try {
      // Both calls can raise, so they come before bytes_ is touched.
      owner_->Check(FileOp::kWrite, name_);
      owner_->Grow(bytes_->size(), bytes_->size() + bytes.size());
    } catch (...) {
      if (created_ && bytes_->empty()) {
        owner_->files.erase(name_);
        // Present() now makes later Append(), Truncate(), WriteAt() and Sync() calls raise
        // kBadFileNameOrNumber, while Close() still works.
        bytes_ = nullptr;
      }
      throw;
    }
    bytes_->append(bytes);
    owner_->unsynced_appends.insert(name_);
  }
  void WriteAt(int64_t offset, std::string_view bytes) override {
    Present();
    owner_->Check(FileOp::kWrite, name_);
    // Offset 2 with "XY" turns "abcdef" into "abXYef". The offset must not exceed the length, or
    // std::string::replace throws std::out_of_range.
    bytes_->replace(static_cast<size_t>(offset), bytes.size(), bytes);
  }
  void Sync() override {
    Present();
    owner_->Check(FileOp::kSync, name_);
  }
  void Close() override {
    owner_->Check(FileOp::kClose, name_);
    ++owner_->closes;
  }

 private:
  void Present() {
    if (bytes_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber);
  }

  bool created_;
};

class MemoryFileSystem::Lock : public OutputLock {
 public:
  explicit Lock(MemoryFileSystem* owner) : owner_(owner) {}
  ~Lock() override {
    if (held_) --owner_->locks_held;
  }
  // Never really waits: the time asked for is recorded, on repeated calls too, and the answer
  // comes at once. held_ makes a second Take() count no second lock, so the destructor takes off
  // exactly one.
  bool Take(int64_t wait_milliseconds) override {
    owner_->lock_waits.push_back(wait_milliseconds);
    if (held_) return true;
    if (owner_->lock_held_elsewhere) return false;
    held_ = true;
    ++owner_->locks_held;
    return true;
  }

 private:
  MemoryFileSystem* owner_;
  bool held_ = false;
};

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

int MemoryFileSystem::Count(FileOp op, std::string_view name) const {
  std::lock_guard<std::mutex> lock(counts_lock_.mutex);
  return CountLocked(op, name);
}

// Needs counts_lock_ held by the caller. Next() calls this and not Count(), since locking the same
// std::mutex twice in one thread is not allowed. An empty name asks for the total over all names.
int MemoryFileSystem::CountLocked(FileOp op, std::string_view name) const {
  if (name.empty()) {
    auto found = totals_.find(op);
    return found == totals_.end() ? 0 : found->second;
  }
  auto found = counts_.find(std::pair<FileOp, std::string>(op, name));
  return found == counts_.end() ? 0 : found->second;
}

// The present count is kept as the base, so `nth` counts from here: after 5 writes, a fault with
// nth 2 strikes the 7th.
void MemoryFileSystem::Inject(const Fault& fault) {
  faults_.emplace_back(fault, Count(fault.op, fault.name));
}

// The operation is counted before the faults are compared, so nth 1 means the very next one. A
// fault strikes once, as the count then moves past it. If two fall due together, the one injected
// first wins and the other's turn is lost.
const Fault* MemoryFileSystem::Next(FileOp op, std::string_view name) {
  std::lock_guard<std::mutex> lock(counts_lock_.mutex);
  ++totals_[op];
  ++counts_[{op, std::string(name)}];
  for (const auto& [fault, base] : faults_) {
    if (fault.op == op && (fault.name.empty() || fault.name == name) &&
        CountLocked(op, fault.name) - base == fault.nth) {
      return &fault;
    }
  }
  return nullptr;
}

void MemoryFileSystem::Check(FileOp op, std::string_view name) {
  if (const Fault* fault = Next(op, name)) Fail(*fault);
}

// An empty name raises before anything is counted, so it uses up no turn of an open fault.
void MemoryFileSystem::CheckOpen(std::string_view name) {
  if (name.empty()) Raise(ErrorCode::kBadFileNameOrNumber);
  Check(FileOp::kOpen, name);
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(std::string_view name, ReadMode) {
  // The fault check precedes the lookup, so an open fault can strike a missing file too. A missing
  // file counts as a kOpen operation but not in `opens`.
  CheckOpen(name);
  auto found = files.find(name);
  if (found == files.end()) return nullptr;
  ++opens;
  return std::make_unique<Input>(this, std::string(name), found->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateForWriting(std::string_view name) {
  CheckOpen(name);
  ++opens;
  return std::make_unique<Output>(this, std::string(name));
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateBinaryForWriting(std::string_view name) {
  return CreateForWriting(name);
}

// Counts as a kOpen operation, so it moves the turn of open faults.
void MemoryFileSystem::CheckForWriting(std::string_view name) { CheckOpen(name); }

std::unique_ptr<BinaryFile> MemoryFileSystem::OpenForBinaryReading(std::string_view name) {
  CheckOpen(name);
  // Must come before Binary is made, whose Stored base would create the missing file.
  if (files.find(name) == files.end()) return nullptr;
  ++opens;
  return std::make_unique<Binary>(this, std::string(name));
}

std::unique_ptr<AppendFile> MemoryFileSystem::OpenForAppending(std::string_view name) {
  CheckOpen(name);
  ++opens;
  // Must be found out before Appending is made, since that creates the entry.
  const bool created = files.find(name) == files.end();
  return std::make_unique<Appending>(this, std::string(name), created);
}

void MemoryFileSystem::SyncAppendedFiles() {
  // The names are taken out before the first check, so when a sync fault raises, the names left
  // over are not tried again by a later call. They are checked in sorted order.
  std::set<std::string, std::less<>> appended = std::move(unsynced_appends);
  unsynced_appends.clear();
  for (const std::string& name : appended) Check(FileOp::kSync, name);
}

// Only records the names; nothing is held until Take().
std::unique_ptr<OutputLock> MemoryFileSystem::LockForReplacing(
    const std::vector<std::string>& names, const std::vector<std::string>&) {
  locked_names.push_back(names);
  return std::make_unique<Lock>(this);
}

// Names are the same file when they lead to the same text: an alias of "A" to "B" makes both "B".
// One step is followed, and the file need not exist.
std::optional<FileIdentity> MemoryFileSystem::IdentifyFile(std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto alias = same_file_as.find(name);
  return FileIdentity{0, 0, alias == same_file_as.end() ? std::string(name) : alias->second};
}

// `to` must not be below `from`, as the difference is unsigned. With room 5, growing from 10 to 14
// leaves 1, while growing to 16 raises and leaves room at 5.
void MemoryFileSystem::Grow(size_t from, size_t to) {
  if (to - from > room) Raise(ErrorCode::kDiskFull);
  room -= to - from;
}

void MemoryFileSystem::Resize(std::string* bytes, size_t length) {
  if (length > bytes->size()) {
    // Raises before the resize, so a file that cannot grow keeps its length; one that can is
    // filled up with NULs.
    Grow(bytes->size(), length);
  } else if (room != SIZE_MAX) {
    room += bytes->size() - length;
  }
  bytes->resize(length, '\0');
}

}  // namespace tierlog::test
