// What DIRLIST and EACHDO share: the name list file in the program's own
// directory, and the depth-first walk of a directory tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Dos;
}

namespace namelist {

// The list DIRLIST writes and EACHDO reads, in the program's own directory.
inline constexpr char NAME_LIST_FILE[] = "EACHDO.NAM";

// A directory path never grows beyond this (DOS's own limit): a link that
// leads back up the tree cannot make the walk endless.
inline constexpr std::size_t MAX_DIRECTORY_PATH = 128;

// The directory part of a program's path, up to and including its last '\';
// empty when the path holds none.
std::string program_directory(std::string_view program_path);

// One entry of the directory stack: a subdirectory still to visit and the
// level of the directory it was found in.
struct StackEntry {
  int level = 0;
  std::string name;
};

// The walk of find_nth_dir, kept between directories so that a whole tree
// is listed in one pass: depth first, each directory before its
// subdirectories, subdirectories in the order the directory search returns
// them. A directory counts when a search of the pattern in it finds
// anything (every directory below the start holds ".").
class DirectoryWalk {
 public:
  // `start` is a directory path ending in '\' (or ':').
  DirectoryWalk(pc::Dos& dos, std::string start, std::string pattern);

  // The next directory that counts, as its path followed by the pattern;
  // nothing when the tree holds no more.
  std::optional<std::string> next();

 private:
  bool matches_anything();
  void push_subdirectories();
  bool go_to_next_directory();

  pc::Dos& dos_;
  std::string pattern_;
  std::string work_;  // the directory being looked at, ending in '\'
  size_t start_length_ = 0;
  int level_ = 1;
  std::vector<StackEntry> stack_;  // the top is the back
  bool started_ = false;
};

// Puts the n-th (from 0) directory of the tree below `directory` in which the
// pattern matches anything into `directory` (its path followed by the
// pattern) and returns 0; -1 when the tree holds fewer.
int find_nth_dir(pc::Dos& dos, std::string& directory, std::string_view pattern, int n);

}  // namespace namelist
