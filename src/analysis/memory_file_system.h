// Test support: a FileSystem over files held in memory, so that the history
// file and the error log can be read and written without touching the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/file_system.h"

namespace tierlog {

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string, std::less<>> files;
  int opens = 0;
  int closes = 0;
  int syncs = 0;
  // Binary files closed with writes that no Sync() followed.
  int unsynced_closes = 0;
  // Names that lead to the file of another name (a link, another case).
  // Otherwise every name is a file of its own, whether it exists or not.
  std::map<std::string, std::string, std::less<>> same_file_as;
  // How many more bytes the files may grow by, all together: writes beyond it
  // fail with error 61 (a full disk).
  size_t room = SIZE_MAX;

  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode) override {
    auto found = files.find(name);
    if (found == files.end()) return nullptr;
    ++opens;
    return std::make_unique<Input>(found->second);
  }
  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
    ++opens;
    return std::make_unique<Output>(this, std::string(name));
  }
  std::unique_ptr<BinaryFile> OpenForReadWrite(std::string_view name) override {
    ++opens;
    return std::make_unique<Binary>(this, &files[std::string(name)]);
  }
  std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override {
    ++opens;
    return std::make_unique<Appending>(this, &files[std::string(name)]);
  }
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    if (name.empty()) return std::nullopt;
    auto alias = same_file_as.find(name);
    return FileIdentity{0, 0, alias == same_file_as.end() ? std::string(name) : alias->second};
  }

 private:
  class Input : public InputFile {
   public:
    explicit Input(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Read(char* buffer, size_t size) override {
      size_t count = std::min(size, bytes_.size() - position_);
      if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
      position_ += count;
      return count;
    }

   private:
    std::string bytes_;
    size_t position_ = 0;
  };

  // Holds its bytes apart until Close() puts them in place of the file.
  class Output : public OutputFile {
   public:
    Output(MemoryFileSystem* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    ~Output() override {
      if (!closed_ && owner_->room != SIZE_MAX) owner_->room += bytes_.size();
    }
    void Write(std::string_view bytes) override {
      if (closed_) Raise(ErrorCode::kBadFileNameOrNumber);
      owner_->Grow(bytes_.size(), bytes_.size() + bytes.size());
      bytes_.append(bytes);
    }
    void Close() override {
      if (closed_) return;
      closed_ = true;
      ++owner_->closes;
      std::string& file = owner_->files[name_];
      if (owner_->room != SIZE_MAX) owner_->room += file.size();
      file = std::move(bytes_);
    }

   private:
    MemoryFileSystem* owner_;
    std::string name_;
    std::string bytes_;
    bool closed_ = false;
  };

  class Binary : public BinaryFile {
   public:
    Binary(MemoryFileSystem* owner, std::string* bytes) : owner_(owner), bytes_(bytes) {}
    int64_t Length() override { return static_cast<int64_t>(bytes_->size()); }
    size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
      size_t start = std::min(static_cast<size_t>(offset), bytes_->size());
      size_t count = std::min(size, bytes_->size() - start);
      if (count > 0) std::memcpy(buffer, bytes_->data() + start, count);
      return count;
    }
    void WriteAt(int64_t offset, std::string_view bytes) override {
      size_t start = static_cast<size_t>(offset);
      if (bytes_->size() < start + bytes.size()) {
        owner_->Grow(bytes_->size(), start + bytes.size());
        bytes_->resize(start + bytes.size(), '\0');
      }
      bytes_->replace(start, bytes.size(), bytes);
      unsynced_ = true;
    }
    void Sync() override {
      ++owner_->syncs;
      unsynced_ = false;
    }
    void Close() override {
      ++owner_->closes;
      if (unsynced_) ++owner_->unsynced_closes;
    }

   private:
    MemoryFileSystem* owner_;
    std::string* bytes_;
    bool unsynced_ = false;
  };

  class Appending : public AppendFile {
   public:
    Appending(MemoryFileSystem* owner, std::string* bytes) : owner_(owner), bytes_(bytes) {}
    int64_t Length() override { return static_cast<int64_t>(bytes_->size()); }
    size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
      size_t start = std::min(static_cast<size_t>(offset), bytes_->size());
      size_t count = std::min(size, bytes_->size() - start);
      if (count > 0) std::memcpy(buffer, bytes_->data() + start, count);
      return count;
    }
    void Truncate(int64_t length) override { owner_->Resize(bytes_, static_cast<size_t>(length)); }
    void Append(std::string_view bytes) override {
      owner_->Grow(bytes_->size(), bytes_->size() + bytes.size());
      bytes_->append(bytes);
    }
    void Close() override { ++owner_->closes; }

   private:
    MemoryFileSystem* owner_;
    std::string* bytes_;
  };

  // Takes the growth of a file from `from` to `to` bytes out of the room, or
  // raises 61 and takes nothing.
  void Grow(size_t from, size_t to) {
    if (to - from > room) Raise(ErrorCode::kDiskFull);
    room -= to - from;
  }
  void Resize(std::string* bytes, size_t length) {
    if (length > bytes->size()) {
      Grow(bytes->size(), length);
    } else if (room != SIZE_MAX) {
      room += bytes->size() - length;
    }
    bytes->resize(length, '\0');
  }
};

}  // namespace tierlog
