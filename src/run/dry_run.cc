// The environment of a dry run: the real one's files read, none written.
#include "run/dry_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "console/cp437.h"

namespace tierlog {
namespace {

// The report: held whole, as the real report takes its name only once it is
// complete, and shown on standard output when it is closed.
class ReportOnStdout : public OutputFile {
 public:
  explicit ReportOnStdout(Environment* real) : real_(real) {}

  void Write(std::string_view bytes) override {
    if (closed_) Raise(ErrorCode::kBadFileNameOrNumber);
    bytes_.append(bytes);
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    bool written = real_->StdoutIsTerminal() ? real_->WriteStdoutBytes(ReportOnTerminal(bytes_))
                                             : real_->WriteStdoutBytes(bytes_);
    if (!written) Raise(ErrorCode::kDeviceIoError);
  }

 private:
  Environment* real_;
  std::string bytes_;
  bool closed_ = false;
};

// The history: written nowhere.
class Unwritten : public OutputFile {
 public:
  void Write(std::string_view) override {}
  void Close() override {}
};

// The lock: a dry run replaces nothing, so it keeps no other run waiting.
// A lock file that the real run could not use ends it the same way.
class NoLock : public OutputLock {
 public:
  explicit NoLock(std::optional<UnusableLockFile> unusable) : unusable_(std::move(unusable)) {}
  bool Take(int64_t) override {
    if (unusable_) Raise(ErrorCode::kPathFileAccessError);
    return true;
  }
  std::optional<UnusableLockFile> Unusable() const override { return unusable_; }

 private:
  std::optional<UnusableLockFile> unusable_;
};

// The error log: each line appended goes to standard error. It holds nothing
// before, so no end-of-file mark is looked for and nothing is cut.
class LinesOnStderr : public AppendFile {
 public:
  explicit LinesOnStderr(Environment* real) : real_(real) {}

  int64_t Length() override { return 0; }
  size_t ReadAt(int64_t, char*, size_t) override { return 0; }
  void Truncate(int64_t) override {}
  void Append(std::string_view bytes) override { real_->WriteStderrBytes(ShownAsText(bytes)); }
  void CutBack(int64_t) noexcept override {}
  void WriteAt(int64_t, std::string_view) override {}
  void Sync() override {}
  void Close() override {}

 private:
  Environment* real_;
};

class DryRunFileSystem : public FileSystem {
 public:
  explicit DryRunFileSystem(Environment* real) : real_(real), files_(real->Files()) {}

  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override {
    return files_->OpenForReading(name, mode);
  }

  // A name the real create would refuse is refused here by the same check,
  // at the same point of the run.
  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
    files_->CheckForWriting(name);
    return std::make_unique<ReportOnStdout>(real_);
  }

  // The history: checked where the real run writes it, by the same check.
  std::unique_ptr<OutputFile> CreateBinaryForWriting(std::string_view name) override {
    files_->CheckForWriting(name);
    return std::make_unique<Unwritten>();
  }

  void CheckForWriting(std::string_view name) override { files_->CheckForWriting(name); }

  std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) override {
    return files_->OpenForBinaryReading(name);
  }

  std::unique_ptr<AppendFile> OpenForAppending(std::string_view) override {
    return std::make_unique<LinesOnStderr>(real_);
  }

  void SyncAppendedFiles() override {}

  std::unique_ptr<OutputLock> LockForReplacing(const std::vector<std::string>& names,
                                               const std::vector<std::string>&) override {
    return std::make_unique<NoLock>(FindUnusableLockFile(names));
  }

  // The checks that end a real run before it writes end the dry run the
  // same way: they look at the real files.
  std::optional<std::string> LockFileOf(std::string_view name) override {
    return files_->LockFileOf(name);
  }

  std::optional<UnusableLockFile> FindUnusableLockFile(
      const std::vector<std::string>& names) override {
    return files_->FindUnusableLockFile(names);
  }

  std::optional<RefusedLink> FindRefusedLink(std::string_view name) override {
    return files_->FindRefusedLink(name);
  }

  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    return files_->IdentifyFile(name);
  }

 private:
  Environment* real_;
  FileSystem* files_;
};

}  // namespace

DryRunEnvironment::DryRunEnvironment(Environment* real)
    : real_(real), files_(std::make_unique<DryRunFileSystem>(real)) {}

DryRunEnvironment::~DryRunEnvironment() = default;

std::string ReportOnTerminal(std::string_view report) {
  std::string shown = ShownAsText(report);
  if (!shown.ends_with('\n')) shown += "\r\n";
  return shown;
}

std::string ShownAsText(std::string_view bytes) {
  constexpr std::string_view kLineEnd = "\r\n";
  std::string shown;
  shown.reserve(bytes.size());
  for (;;) {
    size_t end = bytes.find(kLineEnd);
    AppendCp437AsUtf8(bytes.substr(0, end), &shown);
    if (end == std::string_view::npos) return shown;
    shown += kLineEnd;
    bytes.remove_prefix(end + kLineEnd.size());
  }
}

}  // namespace tierlog
