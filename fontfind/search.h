// The walk over the machine's fixed drives for font libraries: each drive's
// root and two levels below it, the list box that shows what was found, the
// Esc dialogue, and the search records QIVOFONT.CFG is written from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace pc {
class Machine;
class Dos;
}  // namespace pc

namespace fontfind {

// The search stops once the records take this many bytes.
inline constexpr std::size_t RESULTS_LIMIT = 39561;

// One directory's results as they lie in the buffer: a count, the
// FONT_FILES indices + 1 of its files (0 once used), the directory.
struct SearchRecord {
  uint8_t* files = nullptr;
  int count = 0;
  std::string_view directory;
};

// The records back to back: count byte, file bytes, NUL-terminated name.
class SearchResults {
 public:
  void append(const std::vector<uint8_t>& files, std::string_view directory);
  std::size_t used() const { return bytes_.size(); }
  std::vector<SearchRecord> records();
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The CD-ROM extension's drives: count in the high byte, the first drive's
// letter in the low byte, 0 when there are none (or implausibly many).
int cdrom_drive_range(pc::Machine& machine);
// Whether the extension says this drive is one of its CD-ROMs (150Bh).
bool is_cdrom_drive(pc::Machine& machine, char letter);
// 1 removable, 0 fixed, -1 when DOS cannot say (no such drive, network).
int drive_is_removable(pc::Dos& dos, char letter);
// The canonical name of path, empty when DOS cannot give one.
std::string true_name(pc::Dos& dos, std::string_view path);

class FontSearch {
 public:
  FontSearch(pc::Machine& machine, qivo::Console& console);

  // The walk with its screens: true when the user stopped it.
  bool walk_all_drives();
  bool scan_directory(const std::string& dir);
  bool is_new_directory(const std::string& dir);
  bool check_escape();
  // Adds a drive's canonical root (what later drives are checked against).
  void add_drive_root(const std::string& root);

  SearchResults& results() { return results_; }
  int total_files() const { return total_files_; }

 private:
  bool full() const { return results_.used() >= RESULTS_LIMIT; }
  bool scan_drive(char letter);
  void show_directory(const std::string& dir, bool is_new);
  void list_file(const std::string& path, const std::string& description, int kind, int& run_kind,
                 int& run_count);

  pc::Machine& machine_;
  pc::Dos& dos_;
  qivo::Console& con_;
  SearchResults results_;
  std::vector<std::string> drive_roots_;
  int total_files_ = 0;
};

}  // namespace fontfind
