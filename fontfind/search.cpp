#include "fontfind/search.h"

#include <algorithm>

#include "common/textline.h"
#include "fontfind/font_files.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace fontfind {
namespace {

constexpr uint8_t FILES_ONLY =
    pc::attr::READ_ONLY | pc::attr::HIDDEN | pc::attr::SYSTEM | pc::attr::ARCHIVE;
constexpr uint8_t ALL_BUT_LABEL = FILES_ONLY | pc::attr::DIRECTORY;
constexpr uint16_t CDROM_CHECK = 0x1500;
constexpr uint16_t CDROM_DRIVE_CHECK = 0x150B;
constexpr uint16_t CDROM_SIGNATURE = 0xADAD;
constexpr uint8_t MULTIPLEX = 0x2F;
constexpr uint8_t ESC = 0x1B;

// Frame and line positions of the list box.
constexpr int DIRECTORY_COLUMN = 26;
constexpr int DIRECTORY_BLANKS = 35;
constexpr int DESCRIPTION_OFFSET = 36;
constexpr int COUNT_OFFSET = 64;
constexpr int REWRITE_BLANKS = 41;
constexpr int QUESTION_COLUMN = 12;
constexpr int BOTTOM_FRAME = 14;
constexpr int QUESTION_CELLS = 52;

constexpr uint8_t ATTR_NEW_DIRECTORY = 0x2F;
constexpr uint8_t ATTR_COVERED_DIRECTORY = 0x20;
constexpr uint8_t ATTR_LINE = 0x1F;
constexpr uint8_t ATTR_PATH = 0x1B;
constexpr uint8_t ATTR_COUNT = 0x1A;

std::string without_trailing_backslash(std::string s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

// The names of dir's entries that match `attributes`, in directory order.
template <typename Visit>
void for_each_entry(pc::Dos& dos, const std::string& dir, uint8_t attributes, Visit visit) {
  pc::FindData found;
  std::string pattern = qivo::join_path(dir, "*.*");
  for (uint16_t e = dos.find_first(pattern, attributes, found); e == 0; e = dos.find_next(found))
    if (!visit(found)) break;
}

}  // namespace

// Writes the layout that records reads back: files {3, 7} in C:\F become the bytes 2, 3, 7, the
// four characters of the name and 0, eight in all.
void SearchResults::append(const std::vector<uint8_t>& files, std::string_view directory) {
  bytes_.push_back(static_cast<uint8_t>(files.size()));
  bytes_.insert(bytes_.end(), files.begin(), files.end());
  bytes_.insert(bytes_.end(), directory.begin(), directory.end());
  bytes_.push_back(0);
}

// The records point into bytes_ instead of copying it, so a later append may leave them dangling.
// For the eight bytes of a two-file record in C:\F, the name starts at 3, ends at 7, and the next
// record begins at 8.
std::vector<SearchRecord> SearchResults::records() {
  std::vector<SearchRecord> out;
  std::size_t at = 0;
  while (at < bytes_.size()) {
    SearchRecord r;
    r.count = bytes_[at];
    r.files = bytes_.data() + at + 1;
    std::size_t name = at + 1 + static_cast<std::size_t>(r.count);
    std::size_t end = name;
    while (end < bytes_.size() && bytes_[end] != 0) ++end;
    r.directory = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + name, end - name);
    out.push_back(r);
    at = end + 1;
  }
  return out;
}

int cdrom_drive_range(pc::Machine& machine) {
  pc::Regs regs;
  regs.ax = CDROM_CHECK;
  // Stays 0 when no CD-ROM extension answers the call, which then counts as no drives.
  regs.bx = 0;
  machine.interrupt(MULTIPLEX, regs);
  int count = regs.bx;
  int first = regs.cx;
  // The first drive counts from 0 for A, so 2 to 25 means C to Z. A count of 2 starting at drive 3
  // packs to 0x0244, which is_cdrom_drive reads as D and E.
  if (count < 1 || count > 6 || first < 2 || first > 25) return 0;
  return (count << 8) + ('A' + first);
}

// The extension is asked about the drive itself: its CD-ROMs need not be
// one run of letters from the first (D: and G: with a fixed E:).
bool is_cdrom_drive(pc::Machine& machine, char letter) {
  if (cdrom_drive_range(machine) == 0) return false;
  int upper = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
  if (upper < 'A' || upper > 'Z') return false;
  pc::Regs regs;
  regs.ax = CDROM_DRIVE_CHECK;
  regs.bx = 0;
  regs.cx = static_cast<uint16_t>(upper - 'A');
  machine.interrupt(MULTIPLEX, regs);
  return regs.bx == CDROM_SIGNATURE && regs.ax != 0;
}

// The letter must be upper case: A becomes 1, since DOS takes drive 0 as the current one.
int drive_is_removable(pc::Dos& dos, char letter) {
  pc::DosResult<bool> r = dos.is_removable(static_cast<uint8_t>(letter - 'A' + 1));
  if (!r.ok()) return -1;
  return r.value ? 1 : 0;
}

std::string true_name(pc::Dos& dos, std::string_view path) {
  pc::DosResult<std::string> r = dos.truename(path);
  return r.ok() ? r.value : std::string();
}

FontSearch::FontSearch(pc::Machine& machine, qivo::Console& console)
    : machine_(machine), dos_(machine.dos()), con_(console) {}

void FontSearch::add_drive_root(const std::string& root) {
  std::string canonical = true_name(dos_, root);
  if (!canonical.empty()) drive_roots_.push_back(without_trailing_backslash(canonical));
}

// Tells whether an earlier drive's walk already reaches dir. With C: walked and D: standing for
// C:\FONTS, D:\A is C:\FONTS\A, two levels deep and covered, while D:\A\B is three deep and
// therefore new.
bool FontSearch::is_new_directory(const std::string& dir) {
  std::string name = without_trailing_backslash(true_name(dos_, without_trailing_backslash(dir)));
  // The last root belongs to the drive being scanned and is left out, or its own directories would
  // count as covered. Adding 1 to k keeps an empty list from wrapping size() - 1.
  for (std::size_t k = 0; k + 1 < drive_roots_.size(); ++k) {
    const std::string& root = drive_roots_[k];
    if (name == root) return false;
    // Only a whole directory name counts as lying below the root: C:\FONTSX
    // is no part of C:\FONTS.
    if (name.size() > root.size() && name.compare(0, root.size(), root) == 0 &&
        name[root.size()] == '\\') {
      auto below = std::count(name.begin() + static_cast<long>(root.size()), name.end(), '\\');
      if (below <= 2) return false;
    }
  }
  return true;
}

// True only for Esc confirmed with Y; another waiting key is thrown away. The question borrows the
// bottom frame, and cursor and colour are put back so that the list goes on at the same place.
bool FontSearch::check_escape() {
  if (con_.read_key(1) == 0) return false;
  uint16_t key = con_.read_key(1);
  con_.flush_keys();
  if ((key & 0xFF) != ESC) return false;
  int x = con_.cursor_x();
  int y = con_.cursor_y();
  uint8_t attr = con_.text_attr;
  con_.box_goto(QUESTION_COLUMN, BOTTOM_FRAME);
  con_.text_attr = ATTR_NEW_DIRECTORY;
  con_.put_str(pc::gb("您真的需要中止搜索吗？ 如果是，请按 Y 键。"));
  uint16_t answer = con_.bios_key(0);
  con_.box_goto(QUESTION_COLUMN, BOTTOM_FRAME);
  con_.put_blanks_keep(QUESTION_CELLS);
  con_.text_attr = attr;
  con_.cursor_to(x, y);
  char c = static_cast<char>(answer & 0xFF);
  return c == 'Y' || c == 'y';
}

void FontSearch::show_directory(const std::string& dir, bool is_new) {
  int x = con_.cursor_x();
  int y = con_.cursor_y();
  uint8_t attr = con_.text_attr;
  con_.text_attr = is_new ? ATTR_NEW_DIRECTORY : ATTR_COVERED_DIRECTORY;
  con_.box_goto(DIRECTORY_COLUMN, 0);
  con_.put_blanks_keep(DIRECTORY_BLANKS);
  con_.put_str(dir);
  con_.text_attr = attr;
  con_.cursor_to(x, y);
}

// Consecutive files of one kind share a row that shows the latest path and the running count:
// kinds 3, 3, 5, 3 take three rows with counts 2, 1 and 1. run_kind starts at 0 for each
// directory, so its first font file opens a row.
void FontSearch::list_file(const std::string& path, const std::string& description, int kind,
                           int& run_kind, int& run_count) {
  int line_start = con_.box().x();
  if (kind != run_kind) {
    run_kind = kind;
    run_count = 1;
    con_.text_attr = ATTR_LINE;
    con_.box_newline();
    int y = con_.cursor_y();
    con_.text_attr = ATTR_PATH;
    con_.put_str(path);
    con_.cursor_to(line_start + DESCRIPTION_OFFSET, y);
    con_.text_attr = ATTR_LINE;
    con_.put_str(" " + description);
    con_.cursor_to(line_start + COUNT_OFFSET, y);
    con_.text_attr = ATTR_COUNT;
    con_.put_str("1");
    con_.cursor_to(line_start, y);
    return;
  }
  ++run_count;
  int y = con_.cursor_y();
  con_.cursor_to(line_start, y);
  con_.text_attr = ATTR_LINE;
  con_.put_blanks_keep(REWRITE_BLANKS);
  con_.text_attr = ATTR_PATH;
  con_.put_str(path);
  con_.cursor_to(line_start + DESCRIPTION_OFFSET, y);
  con_.text_attr = ATTR_LINE;
  con_.put_str(" " + description);
  std::string count = std::to_string(run_count);
  // Right-aligns the count: one digit goes at offset 64, two digits start at 63.
  con_.cursor_to(line_start + COUNT_OFFSET + 1 - static_cast<int>(count.size()), y);
  con_.text_attr = ATTR_COUNT;
  con_.put_str(count);
  con_.cursor_to(line_start, y);
}

bool FontSearch::scan_directory(const std::string& dir) {
  if (check_escape()) return true;
  std::vector<std::string> names;
  for_each_entry(dos_, dir, FILES_ONLY, [&](const pc::FindData& f) {
    if (!(f.attributes & (pc::attr::DIRECTORY | pc::attr::VOLUME))) names.push_back(f.name);
    return true;
  });
  if (names.empty()) return false;
  bool is_new = is_new_directory(dir);
  show_directory(dir, is_new);
  if (!is_new) return false;
  std::vector<uint8_t> found;
  bool stopped = false;
  int run_kind = 0;
  int run_count = 0;
  for (std::string& name : names) {
    std::string path = qivo::join_path(dir, name);
    std::string description;
    int index = 0;
    int kind = identify_font_file(description, name, index);
    if (kind != 0) {
      ++total_files_;
      // Stored plus one, because 0 marks an entry already used.
      found.push_back(static_cast<uint8_t>(index + 1));
      list_file(path, description, kind, run_kind, run_count);
    }
    if (check_escape()) {
      stopped = true;
      break;
    }
  }
  // Reached after a stop too, so files found before it keep their record.
  if (!found.empty()) results_.append(found, dir);
  return stopped;
}

bool FontSearch::scan_drive(char letter) {
  std::string root = std::string(1, letter) + ":\\";
  add_drive_root(root);
  if (scan_directory(root)) return true;
  std::vector<std::string> level1;
  for_each_entry(dos_, root, ALL_BUT_LABEL, [&](const pc::FindData& f) {
    // Leaves out the entries . and .., which would lead back to the same directory or its parent.
    if ((f.attributes & pc::attr::DIRECTORY) && !f.name.empty() && f.name[0] != '.')
      level1.push_back(qivo::join_path(root, f.name));
    return true;
  });
  for (const std::string& path1 : level1) {
    if (scan_directory(path1)) return true;
    std::vector<std::string> level2;
    for_each_entry(dos_, path1, ALL_BUT_LABEL, [&](const pc::FindData& f) {
      if ((f.attributes & pc::attr::DIRECTORY) && !f.name.empty() && f.name[0] != '.')
        level2.push_back(qivo::join_path(path1, f.name));
      return true;
    });
    for (const std::string& path2 : level2) {
      // The limit is tested between directories, so the last record may run past it. This break
      // leaves the inner loop and the test below ends the outer one, with the result still false.
      if (full()) break;
      if (scan_directory(path2)) return true;
    }
    if (full()) break;
  }
  return false;
}

bool FontSearch::walk_all_drives() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Only a definite 1 marks a letter as removable: -1, when DOS cannot say, is scanned like a
    // fixed drive, and a letter without files yields nothing.
    if (drive_is_removable(dos_, letter) == 1 || is_cdrom_drive(machine_, letter)) continue;
    if (scan_drive(letter)) return true;
    if (full()) break;
  }
  return false;
}

}  // namespace fontfind
