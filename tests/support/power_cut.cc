// Every state a power cut could leave, from the changes of a run.
#include "support/power_cut.h"

#include <algorithm>
#include <map>
#include <set>

namespace tierlog::test {
namespace {

// The changes to one file or one directory among those done, in order.
using Changes = std::vector<const DiskChange*>;

// What a file or directory may hold after a power cut: starting from `base`,
// what its last sync made last, then each longer run of the later changes.
// `apply` applies one change to a copy.
template <typename Value, typename ApplyChange>
std::vector<Value> Kept(const Value& base, const Changes& changes, DiskChange::Kind sync,
                        ApplyChange apply) {
  size_t synced = 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (changes[i]->kind == sync) synced = i + 1;
  }
  Value value = base;
  for (size_t i = 0; i < synced; ++i) apply(*changes[i], &value);
  std::vector<Value> kept = {value};
  for (size_t i = synced; i < changes.size(); ++i) {
    apply(*changes[i], &value);
    kept.push_back(value);
  }
  return kept;
}

// The ways a write of `change` into `bytes` can be torn: the first sectors of
// it written and the others not, the file's new length kept with zeros where
// nothing was written yet, or not kept.
std::vector<std::string> TornWrites(const std::string& bytes, const DiskChange& change) {
  std::vector<std::string> torn;
  const size_t start = static_cast<size_t>(change.offset);
  const size_t end = start + change.bytes.size();
  // The ends of the write's pieces within each sector it touches.
  std::vector<size_t> ends;
  for (size_t at = (start / kSectorSize + 1) * kSectorSize; at < end; at += kSectorSize) {
    ends.push_back(at);
  }
  ends.push_back(end);
  for (size_t pieces = 0; pieces < ends.size(); ++pieces) {
    const size_t written = pieces == 0 ? start : ends[pieces - 1];
    for (bool length_kept : {false, true}) {
      std::string state = bytes;
      const size_t length = std::max(state.size(), length_kept ? end : written);
      state.resize(length, '\0');
      state.replace(start, written - start, change.bytes.substr(0, written - start));
      if (state != bytes) torn.push_back(std::move(state));
    }
  }
  return torn;
}

// The bytes file `file` may hold after a power cut.
std::vector<std::string> FileStates(const Disk& lasting, int file, const Changes& changes) {
  auto found = lasting.files.find(file);
  const std::string base = found == lasting.files.end() ? "" : found->second;
  auto apply = [&](const DiskChange& change, std::string* bytes) {
    Disk one;
    one.files[file] = std::move(*bytes);
    Apply(change, &one);
    *bytes = std::move(one.files[file]);
  };
  std::vector<std::string> kept = Kept(base, changes, DiskChange::kSyncFile, apply);
  // Each state but the last may have the next change under way.
  std::set<std::string> states(kept.begin(), kept.end());
  const size_t first_unsynced = changes.size() - (kept.size() - 1);
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    const DiskChange& next = *changes[first_unsynced + i];
    if (next.kind != DiskChange::kWrite) continue;
    for (std::string& torn : TornWrites(kept[i], next)) states.insert(std::move(torn));
  }
  return std::vector<std::string>(states.begin(), states.end());
}

using Names = std::map<std::string, int>;

// Every combination of the directories' states, from the `index`th on.
void EachDirectoryState(const std::vector<std::pair<std::string, std::vector<Names>>>& choices,
                        size_t index, Disk* state, const std::function<void()>& visit) {
  if (index == choices.size()) {
    visit();
    return;
  }
  for (const Names& names : choices[index].second) {
    state->directories[choices[index].first] = names;
    EachDirectoryState(choices, index + 1, state, visit);
  }
}

// Every combination of the watched files' states, from the `index`th on.
void EachFileState(const std::vector<std::pair<int, std::vector<std::string>>>& choices,
                   size_t index, Disk* state, const std::function<void()>& visit) {
  if (index == choices.size()) {
    visit();
    return;
  }
  for (const std::string& bytes : choices[index].second) {
    state->files[choices[index].first] = bytes;
    EachFileState(choices, index + 1, state, visit);
  }
}

}  // namespace

void ForEachPowerCutState(const Disk& lasting, const std::vector<DiskChange>& changes,
                          const std::vector<std::string>& watched,
                          const std::function<void(const Disk& state, size_t done)>& visit) {
  for (size_t done = 0; done <= changes.size(); ++done) {
    std::map<std::string, Changes> by_directory;
    std::map<int, Changes> by_file;
    for (size_t i = 0; i < done; ++i) {
      const DiskChange& change = changes[i];
      if (change.ChangesAFile()) {
        by_file[change.file].push_back(&change);
      } else {
        by_directory[change.directory].push_back(&change);
      }
    }
    std::vector<std::pair<std::string, std::vector<Names>>> directories;
    for (const auto& [path, directory_changes] : by_directory) {
      auto found = lasting.directories.find(path);
      const Names base = found == lasting.directories.end() ? Names{} : found->second;
      auto apply = [&](const DiskChange& change, Names* names) {
        Disk one;
        one.directories[path] = std::move(*names);
        Apply(change, &one);
        *names = std::move(one.directories[path]);
      };
      directories.emplace_back(path,
                               Kept(base, directory_changes, DiskChange::kSyncDirectory, apply));
    }
    Disk state = lasting;
    EachDirectoryState(directories, 0, &state, [&] {
      // The files the watched names lead to in this state of the names.
      std::set<int> files;
      for (const std::string& name : watched) {
        size_t slash = name.find_last_of('/');
        std::string directory = slash == std::string::npos ? "" : name.substr(0, slash);
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        auto found = state.directories.find(directory);
        if (found == state.directories.end()) continue;
        auto entry = found->second.find(last);
        if (entry != found->second.end()) files.insert(entry->second);
      }
      std::vector<std::pair<int, std::vector<std::string>>> choices;
      for (int file : files) {
        choices.emplace_back(file, FileStates(lasting, file, by_file[file]));
      }
      EachFileState(choices, 0, &state, [&] { visit(state, done); });
    });
  }
}

}  // namespace tierlog::test
