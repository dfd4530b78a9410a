#include "namelist/dir_tree.h"

#include <algorithm>
#include <utility>

#include "pc/dos/dos.h"

namespace namelist {
namespace {

// Everything but volume labels: hidden, system and directory entries too.
constexpr uint8_t ALL_BUT_LABELS = pc::attr::HIDDEN | pc::attr::SYSTEM | pc::attr::DIRECTORY;
constexpr char ALL_NAMES[] = "*.*";

}  // namespace

std::string program_directory(std::string_view program_path) {
  const size_t cut = program_path.rfind('\\');
  if (cut == std::string_view::npos) return "";
  return std::string(program_path.substr(0, cut + 1));
}

DirectoryWalk::DirectoryWalk(pc::Dos& dos, std::string start, std::string pattern)
    : dos_(dos), pattern_(std::move(pattern)), work_(std::move(start)) {
  if (!work_.empty() && work_.back() != '\\' && work_.back() != ':') work_ += '\\';
  start_length_ = work_.size();
}

bool DirectoryWalk::matches_anything() {
  pc::FindData found;
  return dos_.find_first(work_ + pattern_, ALL_BUT_LABELS, found, pc::Dos::FindDetail::names) == 0;
}

void DirectoryWalk::push_subdirectories() {
  std::vector<std::string> names;
  pc::FindData found;
  for (uint16_t e = dos_.find_first(work_ + ALL_NAMES, pc::attr::DIRECTORY, found,
                                    pc::Dos::FindDetail::names);
       e == 0; e = dos_.find_next(found)) {
    if ((found.attributes & pc::attr::DIRECTORY) == 0 || found.name.empty() ||
        found.name[0] == '.') {
      continue;
    }
    if (work_.size() + found.name.size() + 1 > MAX_DIRECTORY_PATH) continue;
    names.push_back(found.name);
  }
  // The first name found ends up on top.
  for (auto it = names.rbegin(); it != names.rend(); ++it) stack_.push_back({level_, *it});
}

bool DirectoryWalk::go_to_next_directory() {
  if (stack_.empty()) return false;
  StackEntry entry = std::move(stack_.back());
  stack_.pop_back();
  while (level_ > entry.level) {
    // Up one level: drop the last component and its '\'.
    const size_t cut = work_.rfind('\\', work_.size() - 2);
    work_.resize(cut == std::string::npos || cut + 1 < start_length_ ? start_length_ : cut + 1);
    --level_;
  }
  work_ += entry.name + '\\';
  level_ = entry.level + 1;
  return true;
}

// A directory without a match is not returned, but its subdirectories are still pushed on the next
// turn of the loop.
std::optional<std::string> DirectoryWalk::next() {
  for (;;) {
    if (started_) {
      push_subdirectories();
      if (!go_to_next_directory()) return std::nullopt;
    }
    started_ = true;
    if (matches_anything()) return work_ + pattern_;
  }
}

// On -1 `directory` keeps its old value.
int find_nth_dir(pc::Dos& dos, std::string& directory, std::string_view pattern, int n) {
  DirectoryWalk walk(dos, directory, std::string(pattern));
  for (int count = 0;; ++count) {
    std::optional<std::string> found = walk.next();
    if (!found) return -1;
    if (count == n) {
      directory = *found;
      return 0;
    }
  }
}

}  // namespace namelist
