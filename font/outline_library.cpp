/*
 * Finds, opens and closes the outline library of a typeface, keeping one open at a time in the
 * service state. Name builders turn the settings into an ordered list of candidate files, and the
 * first that opens is recorded together with what the readers must know about its index. The
 * curve_first setting decides whether vector or curve libraries are tried first, the other sort
 * being the fallback. Opening closes the previous library first, so a failed open leaves none
 * current.
 */
#include "font/detail/outline_library.h"

#include <optional>

#include "font/detail/library_file.h"
#include "font/detail/outline_draw.h"
#include "pc/dos/drives.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr std::string_view THREE_BYTE_INDEX_MARK = "\\VL";
constexpr std::string_view THREE_BYTE_INDEX_SUFFIX = ".LIB";
constexpr std::string_view UCDOS_CURVE_PREFIX = "HZKPS";
// Read as two-letter pairs: number k takes the letters at 2 * k, so the order of the pairs must
// match wps_curve_number.
constexpr std::string_view WPS_CURVE_LETTERS = "FHSTFTKTHTBSLSXKWB";
constexpr std::string_view WPS_CURVE_SUFFIX = "DOT.PS";
constexpr std::string_view WPS_SYMBOL_FALLBACK = "ESDOT.PS";
constexpr int LAST_NUMBER_WITH_NT_FALLBACK = 4;

constexpr std::string_view KING_SIGNATURE = "King";
constexpr uint32_t KING_INDEX_OFFSET = 48;
constexpr int KING_INDEX_ENTRIES = 6768;
constexpr int WPS_UNIT_SIZE = 168;
constexpr char WPS_OVERLAP = 'N';

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Either the raw setting or the finished name can mark a library as absent, so both are tested.
bool starts_absent(const std::string& name, const std::string& setting) {
  return names_absent_library(setting) || names_absent_library(name);
}

// An empty directory stays empty, so the file name is then used without a path. "C:\FONT" becomes
// "C:\FONT\", and a path that already ends in a backslash is unchanged.
std::string directory_prefix(const std::string& dir) {
  if (dir.empty() || dir.back() == '\\') return dir;
  return dir + '\\';
}

const std::string& vector_tail(const FontSettings& s, int t) {
  return t <= LAST_SIMPLIFIED_TYPEFACE ? s.vector_tail_simplified : s.vector_tail_traditional;
}

std::string typeface_name(int t) {
  return std::string(OUTLINE_TYPEFACE_TABLE[static_cast<std::size_t>(t)].name);
}

pc::Dos& dos_of(ServiceState& state) {
  return state.machine->dos();
}

// Bits pushed out at the top come back at the bottom: 0x81 rotated by 3 gives 0x0C. The count must
// lie between 0 and 8.
uint8_t rotate_left(uint8_t b, int n) {
  return static_cast<uint8_t>((b << n) | (b >> (8 - n)));
}

uint8_t rotate_right(uint8_t b, int n) {
  return static_cast<uint8_t>((b >> n) | (b << (8 - n)));
}

// A King file's index holds 16-bit offsets that wrap around; the readers
// need the file positions of the entries where they do.
std::array<uint16_t, KING_WRAP_SLOTS> find_king_wraps(pc::Dos& dos, uint16_t handle) {
  std::array<uint16_t, KING_WRAP_SLOTS> wraps = filled<uint16_t, KING_WRAP_SLOTS>(KING_WRAP_UNUSED);
  std::vector<uint8_t> index(static_cast<std::size_t>(KING_INDEX_ENTRIES) * 3);
  // A short read is no error: the entries that arrived whole are scanned and the rest ignored.
  std::size_t got = read_font_file_at(dos, handle, KING_INDEX_OFFSET, index);
  std::size_t entries = got / 3;
  int found = 0;
  uint16_t previous = 0;
  // The scan stops once all slots are taken; slots without a wrap keep KING_WRAP_UNUSED.
  for (std::size_t i = 0; i < entries && found < KING_WRAP_SLOTS; ++i) {
    // The two offset bytes are stored rotated in opposite directions and must be turned back
    // before they can be compared. The third byte of the entry plays no part here.
    uint8_t low = rotate_left(index[3 * i], 3);
    uint8_t high = rotate_right(index[3 * i + 1], 3);
    uint16_t value = static_cast<uint16_t>(high << 8 | low);
    // An offset smaller than the one before marks a wrap, as when 0xFFF0 is followed by 0x0010. If
    // that happens at entry 2, the position kept is 48 + 3 * 2 = 54. The last entry lies at 20349,
    // so positions fit in 16 bits.
    if (i > 0 && value < previous)
      wraps[static_cast<std::size_t>(found++)] = static_cast<uint16_t>(KING_INDEX_OFFSET + 3 * i);
    previous = value;
  }
  return wraps;
}

// A file too short to hold the signature counts as having no King index, and the bytes after the
// signature are not compared.
bool has_king_index(pc::Dos& dos, uint16_t handle) {
  std::array<uint8_t, 5> head{};
  std::size_t got = read_font_file_at(dos, handle, 0, head);
  return got >= KING_SIGNATURE.size() &&
         std::string_view(reinterpret_cast<const char*>(head.data()), KING_SIGNATURE.size()) ==
             KING_SIGNATURE;
}

// Returns the handle of the first candidate that opens, skipping those marked absent. The index
// flag is written just on success, so the caller must initialise it.
std::optional<uint16_t> open_first(pc::Dos& dos, const std::vector<OutlineNameAttempt>& attempts,
                                   bool* three_byte_index = nullptr) {
  for (const OutlineNameAttempt& a : attempts) {
    if (a.absent) continue;
    if (std::optional<uint16_t> handle = open_font_file(dos, a.name)) {
      if (three_byte_index) *three_byte_index = a.three_byte_index;
      return handle;
    }
  }
  return std::nullopt;
}

void take_outline_file(ServiceState& state, int t, OutlineLibraryFile file) {
  state.outline_file = file;
  state.current_outline = t;
}

// Does not close the previous library itself; open_curve_library has done so before calling. State
// changes after a file has opened, so a failure leaves kind and style as they were.
bool open_wps_curve_library(ServiceState& state, int t) {
  pc::Dos& dos = dos_of(state);
  int k = wps_curve_number(t);
  if (k > LAST_WPS_CURVE_NUMBER) return false;
  OutlineLibraryFile file;
  if (std::optional<uint16_t> handle = open_first(dos, wps_curve_names(state.settings, k))) {
    file.handle = *handle;
    file.king = has_king_index(dos, *handle);
    // The wraps are searched for once, at opening, and kept with the handle.
    if (file.king) file.king_wraps = find_king_wraps(dos, *handle);
  } else if (k <= LAST_NUMBER_WITH_NT_FALLBACK &&
             !names_absent_library(state.settings.wps_nt_file)) {
    std::optional<uint16_t> nt = open_font_file(dos, state.settings.wps_nt_file);
    if (!nt) return false;
    file.handle = *nt;
    file.wps_nt = true;
  } else {
    return false;
  }
  // From now on open_curve_library goes straight to the WPS names for this typeface and no longer
  // tries the UCDOS ones.
  state.outline_kind[static_cast<std::size_t>(t)] = OUTLINE_WPS_CURVE;
  state.curve_style[static_cast<std::size_t>(t)] = CurveStyle{WPS_UNIT_SIZE, WPS_OVERLAP};
  take_outline_file(state, t, file);
  return true;
}

// A settings string may be shorter than the typeface list; the zero returned then selects the
// default unit size.
char letter_at(const std::string& letters, std::size_t i) {
  return i < letters.size() ? letters[i] : '\0';
}

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::vector<OutlineNameAttempt> vector_library_names(const FontSettings& s,
                                                     const std::string& program_dir, int t) {
  if (t < 0 || t >= OUTLINE_TYPEFACES) return {};
  const std::string& setting =
      t == SYMBOL_OUTLINE_TYPEFACE ? s.symbol_vector_file : s.vector_name_head;
  // A setting with a backslash counts as a full path. Otherwise program_dir is put in front with
  // no separator added, so it must bring its own.
  std::string name = contains(setting, "\\") ? setting : program_dir + setting;
  if (t != SYMBOL_OUTLINE_TYPEFACE) name += typeface_name(t) + vector_tail(s, t);
  // Upper case comes first because the searches for the mark and the suffix below are
  // case-sensitive.
  name = pc::dos_upper(name);

  OutlineNameAttempt first;
  std::size_t mark = name.find(THREE_BYTE_INDEX_MARK);
  first.three_byte_index = mark != std::string::npos && contains(name, THREE_BYTE_INDEX_SUFFIX);
  // Typefaces between the simplified ones and the symbols have the letter after the mark replaced:
  // "\VLS.LIB" becomes "\VLF.LIB". The length test keeps the write inside the name.
  if (first.three_byte_index && t > LAST_SIMPLIFIED_TYPEFACE && t < SYMBOL_OUTLINE_TYPEFACE &&
      mark + THREE_BYTE_INDEX_MARK.size() < name.size())
    name[mark + THREE_BYTE_INDEX_MARK.size()] = 'F';
  first.name = name;
  first.absent = starts_absent(name, setting);

  std::vector<OutlineNameAttempt> attempts{first};
  // The last traditional typeface gets a second try with the V of the mark turned into P, so
  // "\VLF" becomes "\PLF". The copy keeps the first attempt's index and absent flags.
  if (t == LAST_TRADITIONAL_TYPEFACE && mark != std::string::npos) {
    OutlineNameAttempt retry = first;
    retry.name[mark + 1] = 'P';
    attempts.push_back(retry);
  }
  return attempts;
}

std::vector<OutlineNameAttempt> ucdos_curve_names(const FontSettings& s, int t) {
  if (t < 0 || t >= OUTLINE_TYPEFACES) return {};
  std::string base = directory_prefix(s.ucdos_curve_dir) + std::string(UCDOS_CURVE_PREFIX);
  auto make = [&](const std::string& letters) {
    std::string name = base + letters;
    return OutlineNameAttempt{name, starts_absent(name, s.ucdos_curve_dir), false};
  };
  if (t == SYMBOL_OUTLINE_TYPEFACE) return {make("T")};
  std::string letters = typeface_name(t);
  std::vector<OutlineNameAttempt> attempts{make(letters + vector_tail(s, t))};
  if (t == LAST_TRADITIONAL_TYPEFACE) {
    // The second try puts P in the second letter, which relies on this typeface's name having at
    // least two letters.
    letters[1] = 'P';
    attempts.push_back(make(letters + vector_tail(s, t)));
  }
  return attempts;
}

// Converts a typeface number into its position among the letter pairs of WPS_CURVE_LETTERS.
// Symbols take 0 and most others move up by one, with the listed exceptions.
int wps_curve_number(int t) {
  switch (t) {
    case 7:
      return 5;
    case 8:
      return 7;
    case 4:
      return 8;
    case SYMBOL_OUTLINE_TYPEFACE:
      return 0;
    default:
      return t + 1;
  }
}

// For k = 1 the letters are "ST" and the file is "STDOT.PS". For k = 0 the symbols try "FHDOT.PS"
// and then "ESDOT.PS".
std::vector<OutlineNameAttempt> wps_curve_names(const FontSettings& s, int k) {
  if (k < 0 || k > LAST_WPS_CURVE_NUMBER) return {};
  std::string dir = directory_prefix(s.wps6_dir);
  std::string letters(WPS_CURVE_LETTERS.substr(static_cast<std::size_t>(2 * k), 2));
  auto make = [&](const std::string& file) {
    std::string name = dir + file;
    return OutlineNameAttempt{name, starts_absent(name, s.wps6_dir), false};
  };
  std::vector<OutlineNameAttempt> attempts{make(letters + std::string(WPS_CURVE_SUFFIX))};
  if (k == 0) attempts.push_back(make(std::string(WPS_SYMBOL_FALLBACK)));
  return attempts;
}

// Unknown letters, lower-case ones and the zero from letter_at all give 168.
int curve_unit_of_letter(char letter) {
  switch (letter) {
    case 'A':
      return 128;
    case 'C':
      return 180;
    case 'D':
      return 200;
    case 'E':
    case 'F':
      return 240;
    default:
      return 168;
  }
}

// An out-of-range typeface yields no names, so it fails like a missing file, but the previous
// library has been closed by then. The typeface's outline_kind is left untouched.
bool open_vector_library(ServiceState& state, int t) {
  close_outline_library(state);
  bool three_byte_index = false;
  std::optional<uint16_t> handle = open_first(
      dos_of(state), vector_library_names(state.settings, state.program_dir, t), &three_byte_index);
  if (!handle) return false;
  OutlineLibraryFile file;
  file.handle = *handle;
  file.three_byte_index = three_byte_index;
  take_outline_file(state, t, file);
  return true;
}

bool open_curve_library(ServiceState& state, int t) {
  // Checked before closing, so a bad number leaves the open library alone, and before t is used as
  // an array index.
  if (t < 0 || t >= OUTLINE_TYPEFACES) return false;
  close_outline_library(state);
  std::size_t i = static_cast<std::size_t>(t);
  if (state.outline_kind[i] != OUTLINE_WPS_CURVE) {
    if (std::optional<uint16_t> handle =
            open_first(dos_of(state), ucdos_curve_names(state.settings, t))) {
      // Letter 1 belongs to the symbols and typeface t uses letter t + 2, so typeface 0 reads the
      // third character of both strings.
      std::size_t letter = t == SYMBOL_OUTLINE_TYPEFACE ? 1 : i + 2;
      state.outline_kind[i] = OUTLINE_UCDOS_CURVE;
      state.curve_style[i] =
          CurveStyle{curve_unit_of_letter(letter_at(state.settings.curve_unit_size, letter)),
                     upper_ascii(letter_at(state.settings.curve_overlap, letter))};
      OutlineLibraryFile file;
      file.handle = *handle;
      take_outline_file(state, t, file);
      return true;
    }
  }
  return open_wps_curve_library(state, t);
}

bool open_outline_library(ServiceState& state, int t) {
  if (state.settings.curve_first)
    return open_curve_library(state, t) || open_vector_library(state, t);
  return open_vector_library(state, t) || open_curve_library(state, t);
}

// Calling it with nothing open does nothing, which lets the open functions call it
// unconditionally.
void close_outline_library(ServiceState& state) {
  if (state.current_outline < 0) return;
  close_font_file(dos_of(state), state.outline_file.handle);
  state.outline_file = OutlineLibraryFile{};
  state.current_outline = -1;
}

}  // namespace font
