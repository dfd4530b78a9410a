#include "pc/dos/drives.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "pc/machine/charset.h"

namespace pc {
namespace {

constexpr std::string_view DOS_PUNCTUATION = "!#$%&'()-@^_`{}~";

// Lower case fails here, so callers upper-case the text first. Bytes from 0x80 up pass without a
// check of their own; is_valid_name_part tests them as pairs.
bool is_dos_name_char(unsigned char c) {
  if (c >= 0x80) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return DOS_PUNCTUATION.find(static_cast<char>(c)) != std::string_view::npos;
}

// Checks one part of a name (base or extension): allowed characters and whole
// double-byte characters.
bool is_valid_name_part(std::string_view part, size_t max_length) {
  // The limit counts bytes, so four double-byte characters fill a base of 8. An empty part passes,
  // which lets a name without an extension through.
  if (part.size() > max_length) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (!is_dos_name_char(c)) return false;
    if (c >= 0x80) {
      // The lead byte must be at least 0xA1 and the trail byte lie in 0xA1 to 0xFE; a lead byte
      // with nothing after it makes the part invalid.
      if (c < 0xA1 || i + 1 >= part.size()) return false;
      unsigned char t = static_cast<unsigned char>(part[i + 1]);
      if (t < 0xA1 || t == 0xFF) return false;
      ++i;
    }
  }
  return true;
}

std::string host_join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The sanitised bytes of a host name part for an alias: valid DOS characters
// only, upper case, whole double-byte characters, at most max bytes.
std::string alias_part(std::string_view gb_text, size_t max) {
  std::string out;
  for (size_t i = 0; i < gb_text.size() && out.size() < max; ++i) {
    unsigned char c = static_cast<unsigned char>(gb_text[i]);
    if (c >= 0xA1 && i + 1 < gb_text.size()) {
      // A pair is never split. With max 3, one letter and one pair fit, but after two letters a
      // pair would need 4 bytes, so the result stays at 2.
      if (out.size() + 2 > max) break;
      out.push_back(gb_text[i]);
      out.push_back(gb_text[i + 1]);
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // Blanks, dots, bytes from 0x80 to 0xA0 and a lone lead byte are dropped without a substitute,
    // so the result may be shorter than max or empty.
    if (c < 0x80 && is_dos_name_char(c)) out.push_back(static_cast<char>(c));
  }
  return out;
}

// The hash characters of an alias: digits and capitals, all valid in DOS names.
constexpr std::string_view HASH_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Three head bytes, the tilde and four hash digits make exactly the 8 bytes of a DOS base name.
// Raising either constant would give aliases that is_valid_dos_name refuses.
constexpr size_t ALIAS_HEAD_BYTES = 3;
constexpr size_t ALIAS_HASH_DIGITS = 4;

// FNV-1a over the host name's bytes, then a mix of the attempt number, so
// every attempt of a name is a fixed value of its own.
uint64_t alias_hash(std::string_view host_name, uint32_t attempt) {
  uint64_t h = 0xCBF29CE484222325u;
  for (unsigned char c : host_name) {
    h ^= c;
    h *= 0x100000001B3u;
  }
  // Attempt 0 leaves the hash unchanged by this step. The shifts and the multiplication carry high
  // bits down into the low ones, so that the remainders dos_alias takes depend on the whole value.
  h ^= uint64_t{attempt} * 0x9E3779B97F4A7C15u;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  return h;
}

// Drops whole characters from the end until the text fits.
std::string fit_whole_characters(std::string text, size_t max) {
  size_t keep = 0;
  while (keep < text.size()) {
    size_t step = pc::gb_unit_length(static_cast<uint8_t>(text[keep]));
    if (keep + step > max) break;
    keep += step;
  }
  text.resize(keep);
  return text;
}

// The leading-dot test also removes "." and "..". Backslash and colon are refused because a DOS
// path would read them as a separator and a drive mark. Listing, locate and plain_dos_name share
// this test, so they agree on which files can be seen.
bool host_name_is_showable(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

// An extension that is already valid is only upper-cased, so "bak" gives "BAK", while "html" gives
// "HT~". One with no usable character still gives "~".
std::string alias_extension(std::string_view gb_extension) {
  if (gb_extension.empty()) return "";
  std::string upper = dos_upper(gb_extension);
  if (is_valid_name_part(upper, 3)) return upper;
  // Cut short, the extension would read as another one (.bakx as BAK, so
  // that DEL *.BAK took it): the tilde keeps it apart from every real one.
  return alias_part(gb_extension, 2) + "~";
}

// The head and the extension come from the GB2312 text, but the hash comes from the host name, so
// names that convert to the same text still get different hash input. The split is at the last
// dot: "a.b.c" has the base "a.b", whose dot is dropped, and becomes "AB~" plus four digits plus
// ".C".
std::string dos_alias(std::string_view host_name, std::string_view gb_text, uint32_t attempt) {
  size_t dot = gb_text.rfind('.');
  std::string_view base = gb_text.substr(0, dot == 0 ? gb_text.size() : dot);
  std::string_view ext =
      dot == std::string_view::npos || dot == 0 ? std::string_view{} : gb_text.substr(dot + 1);
  std::string alias = fit_whole_characters(alias_part(base, ALIAS_HEAD_BYTES), ALIAS_HEAD_BYTES);
  alias += '~';
  uint64_t h = alias_hash(host_name, attempt);
  for (size_t i = 0; i < ALIAS_HASH_DIGITS; ++i) {
    // Four base-36 digits, lowest first, give 1,679,616 values, so two names with the same head
    // can still meet; read_entries then raises the attempt number.
    alias += HASH_DIGITS[h % HASH_DIGITS.size()];
    h /= HASH_DIGITS.size();
  }
  std::string extension = alias_extension(ext);
  return extension.empty() ? alias : alias + "." + extension;
}

// Expects upper-case text: "README.TXT" passes and "readme.txt" does not. A second dot, a trailing
// dot and an empty base all fail.
bool is_valid_dos_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty()) return false;
  if (dot != std::string_view::npos && ext.find('.') != std::string_view::npos) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return is_valid_name_part(base, 8) && is_valid_name_part(ext, 3);
}

// Checks characters only. Lengths and the number of dots are not limited, so "*.*.*" and an empty
// pattern pass, while lower-case letters fail.
bool is_valid_dos_pattern(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*' || c == '?' || c == '.') continue;
    const size_t unit = pc::gb_unit_length(static_cast<uint8_t>(c));
    if (!is_valid_name_part(pattern.substr(i, unit), unit)) return false;
    i += unit - 1;
  }
  return true;
}

std::string dos_upper(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) {
      // The byte after a high byte is skipped, so a trail byte that happens to equal a lower-case
      // letter is not changed. The length stays the same.
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

std::string DosPath::text() const {
  std::string s(1, drive);
  s += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

// The root is its own parent, so repeated calls stop there.
DosPath DosPath::parent() const {
  DosPath p = *this;
  if (!p.parts.empty()) p.parts.pop_back();
  return p;
}

DosPath DosPath::child(const std::string& name) const {
  DosPath p = *this;
  p.parts.push_back(name);
  return p;
}

Drives::Drives(std::vector<DriveMapping> mappings, std::shared_ptr<HostFiles> files)
    : files_(files ? std::move(files) : posix_files()), mappings_(std::move(mappings)) {
  // The order matters twice: the lowest letter becomes the starting drive, and dos_path_of_host
  // settles ties in favour of the earlier mapping.
  std::sort(mappings_.begin(), mappings_.end(),
            [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
  for (const auto& m : mappings_) {
    std::string root = files_->real_path(m.host_root);
    // Roots are stored resolved because inside_root compares them with resolved paths. A root that
    // cannot be resolved keeps its configured text, so each mapping has an entry and the later
    // at() lookups find one.
    real_roots_[m.letter] = root.empty() ? m.host_root : root;
    current_dirs_[m.letter] = {};
  }
  if (!mappings_.empty()) current_drive_ = mappings_.front().letter;
}

const DriveMapping* Drives::mapping(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& m : mappings_) {
    // Only the argument is upper-cased, so a mapping must carry its letter in upper case to be
    // found.
    if (m.letter == letter) return &m;
  }
  return nullptr;
}

char Drives::last_drive() const {
  char last = 'E';  // DOS reports at least LASTDRIVE=E
  for (const auto& m : mappings_) last = std::max(last, m.letter);
  return last;
}

bool Drives::set_current_drive(char letter) {
  if (!mapping(letter)) return false;
  current_drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return true;
}

const std::vector<std::string>& Drives::current_directory(char letter) const {
  // A letter without an entry gets this shared empty list, which outlives the call, so returning a
  // reference is valid.
  static const std::vector<std::string> ROOT;
  auto it = current_dirs_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  return it == current_dirs_.end() ? ROOT : it->second;
}

void Drives::set_current_directory(char letter, std::vector<std::string> parts) {
  // The parts are stored as given, with no look at the host or at the mappings; a caller must have
  // checked the directory already.
  current_dirs_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] =
      std::move(parts);
}

// Works on text alone and never asks whether the file exists; out is written only on success. With
// C: current and \WORK its directory, "sub\longfilename.text" becomes C:\WORK\SUB\LONGFILE.TEX and
// "..\a.txt" becomes C:\A.TXT.
uint16_t Drives::canonicalize(std::string_view path, DosPath& out) const {
  DosPath result;
  result.drive = current_drive_;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':' && static_cast<unsigned char>(path[0]) < 0x80) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter < 'A' || letter > 'Z') return dos_error::INVALID_DRIVE;
    result.drive = letter;
    pos = 2;
  }
  if (!mapping(result.drive)) return dos_error::INVALID_DRIVE;
  std::string_view rest = path.substr(pos);
  // A bare "D:" is valid and means the current directory of D, while a wholly empty path is an
  // error.
  if (rest.empty() && pos == 0) return dos_error::PATH_NOT_FOUND;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!absolute) result.parts = current_directory(result.drive);

  // Split at separators, never inside a double-byte character.
  std::string component;
  auto finish = [&](bool last) -> uint16_t {
    (void)last;
    // Doubled and trailing separators give empty components, which are skipped: "C:\A\\B\" reads
    // as C:\A\B.
    if (component.empty()) return 0;
    std::string name = dos_upper(component);
    component.clear();
    // Trailing dots and blanks are not part of a DOS name ("NAME." = NAME).
    if (name == ".") return 0;
    if (name == "..") {
      // At the root ".." has no effect instead of failing.
      if (!result.parts.empty()) result.parts.pop_back();
      return 0;
    }
    if (name.find_first_not_of('.') == std::string::npos) return dos_error::PATH_NOT_FOUND;
    while (!name.empty() && (name.back() == ' ')) name.pop_back();
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    // DOS cuts an over-long base to 8 and extension to 3 bytes; characters
    // no DOS name may hold make the name invalid wherever they stand, so
    // "A.TXT;B.TXT" or "A.TXT>B" never names A.TXT.
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Each part is measured against its own size, so only the characters are judged. This has to
    // come before the cut, which would otherwise discard a forbidden character past the eighth
    // byte unseen.
    if (!is_valid_name_part(base, base.size()) || !is_valid_name_part(ext, ext.size()))
      return dos_error::PATH_NOT_FOUND;
    auto cut = [](std::string& s, size_t n) {
      if (s.size() <= n) return;
      size_t keep = 0;
      while (keep < s.size()) {
        size_t step = pc::gb_unit_length(static_cast<uint8_t>(s[keep]));
        if (keep + step > n) break;
        keep += step;
      }
      s.resize(keep);
    };
    cut(base, 8);
    cut(ext, 3);
    name = ext.empty() ? base : base + "." + ext;
    // Catches what the cut cannot mend, such as the empty base of ".TXT".
    if (!is_valid_dos_name(name)) return dos_error::PATH_NOT_FOUND;
    result.parts.push_back(name);
    return 0;
  };
  for (size_t i = 0; i < rest.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c >= 0x80 && i + 1 < rest.size()) {
      component.push_back(rest[i]);
      component.push_back(rest[i + 1]);
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') {
      if (uint16_t e = finish(false)) return e;
      continue;
    }
    // Wildcards are refused as well, so a search pattern must be split from its directory before
    // the directory comes here.
    if (c < 0x20 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' ||
        c == ':' || c == '+' || c == '=' || c == ';' || c == ',' || c == '[' || c == ']') {
      return dos_error::PATH_NOT_FOUND;
    }
    component.push_back(static_cast<char>(c));
  }
  if (uint16_t e = finish(true)) return e;
  out = std::move(result);
  return 0;
}

bool Drives::inside_root(const std::string& host_path, const DriveMapping& drive) const {
  return inside_root_real(files_->real_path(host_path), drive);
}

bool Drives::inside_root_real(const std::string& real, const DriveMapping& drive) const {
  const std::string& root = real_roots_.at(drive.letter);
  if (real.empty()) return false;
  if (root == "/") return true;
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

bool Drives::is_hidden(const std::string& host_path, const DriveMapping& drive) const {
  if (drive.hidden.empty()) return false;
  std::string real = files_->real_path(host_path);
  return is_hidden_real(real.empty() ? host_path : real, drive);
}

bool Drives::is_hidden_real(const std::string& real, const DriveMapping& drive) const {
  // An entry hides itself and everything below it. The comparison is plain text, so the entries of
  // drive.hidden match only if they are resolved paths.
  for (const auto& hidden : drive.hidden) {
    if (real == hidden ||
        (real.size() > hidden.size() && real.compare(0, hidden.size(), hidden) == 0 &&
         real[hidden.size()] == '/')) {
      return true;
    }
  }
  return false;
}

const Drives::CachedListing& Drives::listing_of(const std::string& host_dir,
                                                const DriveMapping& drive,
                                                const std::string* real_dir) const {
  // Programs open the files of a directory one after another, and every
  // truename walks the directories above it; the names of a directory whose
  // modification time has not moved are still the same.
  HostStatus dir_status = files_->status(host_dir);
  if (!dir_status.exists()) {
    uncached_ = CachedListing{{}, {}, shared_entries(host_dir, drive, real_dir), {}};
    return uncached_;
  }
  std::string key = std::string(1, drive.letter) + host_dir;
  auto it = listing_cache_.find(key);
  if (it != listing_cache_.end() && it->second.modified == dir_status.modified &&
      it->second.changed == dir_status.changed) {
    return it->second;
  }
  if (listing_cache_.size() >= LISTING_CACHE_SIZE) listing_cache_.clear();
  CachedListing& listing = listing_cache_[key];
  listing = CachedListing{
      dir_status.modified, dir_status.changed, shared_entries(host_dir, drive, real_dir), {}};
  return listing;
}

const DirEntry* Drives::CachedListing::find(const std::string& dos_name) const {
  // Made at the first look-up: most listings are only walked through.
  if (by_dos_name.empty() && !entries->empty()) {
    for (size_t i = 0; i < entries->size(); ++i) by_dos_name.emplace((*entries)[i].dos_name, i);
  }
  auto it = by_dos_name.find(dos_name);
  return it == by_dos_name.end() ? nullptr : &(*entries)[it->second];
}

std::vector<DirEntry> Drives::read_entries(const std::string& host_dir, const DriveMapping& drive,
                                           const std::string* known_real_dir) const {
  std::vector<HostDirectoryEntry> listed;
  std::unique_ptr<HostDirectory> directory;
  if (files_->open_directory(host_dir, directory) == HOST_OK) directory->list(listed);
  std::erase_if(listed, [](const HostDirectoryEntry& e) { return !host_name_is_showable(e.name); });
  std::sort(
      listed.begin(), listed.end(),
      [](const HostDirectoryEntry& a, const HostDirectoryEntry& b) { return a.name < b.name; });

  // The directory is resolved once; an entry that is no link lies where its
  // name says, so only links need a resolution of their own. What kind of
  // entry a name is the listing itself mostly tells.
  const std::string real_dir = drive.hidden.empty() ? std::string()
                               : known_real_dir     ? *known_real_dir
                                                    : files_->real_path(host_dir);
  std::vector<DirEntry> entries;
  // The DOS names given so far, as views of the entries' own (which stay
  // where they are: the entries never outgrow what is reserved for them).
  std::unordered_set<std::string_view> taken;
  struct NeedsAlias {
    std::string host_name;
    std::string gb_text;
    bool is_directory = false;
    bool is_link = false;
  };
  std::vector<NeedsAlias> needs_alias;
  entries.reserve(listed.size());
  for (auto& [name, listed_kind] : listed) {
    HostKind kind = listed_kind;
    if (kind == HostKind::missing) kind = directory->link_status(name).kind;
    const bool is_link = kind == HostKind::link;
    if (!drive.hidden.empty()) {
      const std::string full = host_join(host_dir, name);
      bool hidden = is_link || real_dir.empty() ? is_hidden(full, drive)
                                                : is_hidden_real(host_join(real_dir, name), drive);
      if (hidden) continue;
    }
    const bool is_directory =
        is_link ? directory->status(name).is_directory() : kind == HostKind::directory;
    if (!is_gb2312_convertible(name)) {
      std::string gb_text = gb(name);
      needs_alias.push_back({std::move(name), std::move(gb_text), is_directory, is_link});
      continue;
    }
    std::string gb_text = gb(name);
    std::string dos = dos_upper(gb_text);
    if (is_valid_dos_name(dos) && !taken.count(dos)) {
      entries.push_back(DirEntry{std::move(dos), std::move(name), is_directory, is_link});
      taken.insert(entries.back().dos_name);
    } else {
      needs_alias.push_back({std::move(name), std::move(gb_text), is_directory, is_link});
    }
  }
  // Names that are no DOS name get aliases derived from the names
  // themselves, in host-name order for the rare tie. An alias once given
  // out in this run stays with its host name, and never goes to another
  // name, even after its file is gone.
  DirectoryAliases& given = aliases_[std::string(1, drive.letter) + host_dir];
  for (auto& [name, gb_text, is_directory, is_link] : needs_alias) {
    std::string alias;
    auto kept = given.alias_of.find(name);
    if (kept != given.alias_of.end() && !taken.count(kept->second)) {
      alias = kept->second;
    } else {
      for (uint32_t attempt = 0;; ++attempt) {
        alias = dos_alias(name, gb_text, attempt);
        auto owner = given.owner_of.find(alias);
        if (!taken.count(alias) && (owner == given.owner_of.end() || owner->second == name)) break;
      }
      given.alias_of[name] = alias;
      given.owner_of[alias] = name;
    }
    entries.push_back(DirEntry{std::move(alias), std::move(name), is_directory, is_link});
    taken.insert(entries.back().dos_name);
  }
  return entries;
}

void Drives::remember_directory(const std::string& key, const std::string& host,
                                const std::string& real, const HostStatus& status) const {
  if (!status.is_directory()) return;
  if (located_.size() >= LOCATED_CACHE_SIZE) located_.clear();
  located_[key] = LocatedDirectory{host, real, status.device, status.inode};
}

uint16_t Drives::locate(const DosPath& path, Location& out) const {
  const DriveMapping* drive = mapping(path.drive);
  if (!drive) return dos_error::INVALID_DRIVE;
  std::string host = real_roots_.at(drive->letter);
  // The path with every link resolved, kept step by step: a name that is no
  // link stays inside the drive when its directory does, so only a link
  // needs the whole path resolved (and checked against the root) again.
  std::string real = host;
  // The walk starts at the deepest directory of the path found before that
  // the path still leads to.
  std::string key(1, drive->letter);
  std::vector<std::string> keys{key};
  for (const auto& part : path.parts) keys.push_back(keys.back() + '\\' + part);
  size_t start = 0;
  for (size_t k = path.parts.size(); k > 0; --k) {
    auto it = located_.find(keys[k]);
    if (it == located_.end()) continue;
    const HostStatus now = files_->status(it->second.host);
    if (now.is_directory() && now.device == it->second.device && now.inode == it->second.inode) {
      host = it->second.host;
      real = it->second.real;
      start = k;
    } else {
      located_.erase(it);
    }
    break;
  }
  if (start == 0 && !files_->status(host).is_directory()) return dos_error::PATH_NOT_FOUND;
  if (start == path.parts.size()) {
    out.host_path = host;
    out.real_path = real;
    out.exists = true;
    out.is_directory = true;
    return 0;
  }
  for (size_t i = start; i < path.parts.size(); ++i) {
    const std::string& part = path.parts[i];
    bool last = i + 1 == path.parts.size();
    std::string found;
    bool found_dir = false;
    bool found_link = false;
    HostStatus found_status;  // when the fast path had it
    // Fast path: the host name is the DOS name itself or its lower case.
    std::string as_is = utf8(part);
    std::string lower = as_is;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& candidate : {as_is, lower}) {
      std::string full = host_join(host, candidate);
      const HostStatus own = files_->link_status(full);
      if (own.exists() && host_name_is_showable(candidate) && dos_upper(gb(candidate)) == part) {
        found = candidate;
        found_link = own.kind == HostKind::link;
        found_status = found_link ? files_->status(full) : own;
        found_dir = found_status.is_directory();
        break;
      }
    }
    if (found.empty()) {
      const CachedListing& listing = listing_of(host, *drive, &real);
      if (const DirEntry* found_entry = listing.find(part)) {
        const DirEntry& e = *found_entry;
        found = e.host_name;
        found_dir = e.is_directory;
        found_link = e.is_link;
      }
    }
    std::string next = found.empty() ? host_join(host, utf8(part)) : host_join(host, found);
    if (!found.empty()) {
      std::string real_next = found_link ? files_->real_path(next) : host_join(real, found);
      if (!drive->hidden.empty() && is_hidden_real(real_next.empty() ? next : real_next, *drive))
        found.clear();
      else if (found_link && !inside_root_real(real_next, *drive))
        return dos_error::ACCESS_DENIED;
      real = std::move(real_next);
    }
    if (found.empty()) {
      if (!last) return dos_error::PATH_NOT_FOUND;
      out.host_path = next;
      out.exists = false;
      out.is_directory = false;
      return 0;
    }
    if (!last && !found_dir) return dos_error::PATH_NOT_FOUND;
    if (found_dir)
      remember_directory(keys[i + 1], next, real,
                         found_status.exists() ? found_status : files_->status(next));
    host = next;
    if (last) {
      out.host_path = host;
      out.real_path = real;
      out.exists = true;
      out.is_directory = found_dir;
      return 0;
    }
  }
  out.host_path = host;
  out.real_path = real;
  out.exists = true;
  out.is_directory = true;
  return 0;
}

uint16_t Drives::list(const DosPath& directory, std::vector<DirEntry>& out,
                      std::string* host_dir) const {
  Location where;
  if (uint16_t e = locate(directory, where)) return e;
  if (!where.exists || !where.is_directory) return dos_error::PATH_NOT_FOUND;
  out = *listing_of(where.host_path, *mapping(directory.drive), &where.real_path).entries;
  if (host_dir) *host_dir = where.host_path;
  return 0;
}

uint16_t Drives::list_shared(const DosPath& directory, SharedEntries& out,
                             std::string& host_dir) const {
  Location where;
  if (uint16_t e = locate(directory, where)) return e;
  if (!where.exists || !where.is_directory) return dos_error::PATH_NOT_FOUND;
  out = listing_of(where.host_path, *mapping(directory.drive), &where.real_path).entries;
  host_dir = where.host_path;
  return 0;
}

bool Drives::contains(char drive, const std::string& host_path) const {
  const DriveMapping* m = mapping(drive);
  return m && inside_root(host_path, *m);
}

std::string Drives::plain_dos_name(const std::string& host_dir, const std::string& name) const {
  // The names `locate` finds without a listing: the DOS name itself, or its
  // lower case when no host name is the DOS name itself. So a directory with
  // such a name needs no listing of its parent (thousands of names, each
  // with its alias) to be found again.
  if (!host_name_is_showable(name) || !is_gb2312_convertible(name)) return {};
  std::string dos = dos_upper(gb(name));
  if (!is_valid_dos_name(dos)) return {};
  std::string as_is = utf8(dos);
  if (name == as_is) return dos;
  std::string lower = as_is;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An upper-case twin wins, as it does in locate. With "README" present, "readme" returns empty
  // here and the caller looks up its alias in the listing.
  if (name == lower && !files_->link_status(host_join(host_dir, as_is)).exists()) return dos;
  return {};
}

std::string Drives::alias_without_listing(const std::string& host_dir, const std::string& name,
                                          const DriveMapping& drive) const {
  // Only a name that can be no DOS name of its own: its alias comes from the
  // hash of the name alone. A name of the directory that is that alias
  // itself (as it is or in lower case) would take it first; any other name
  // of the directory whose hash gives the same alias goes to its next
  // attempt once the alias is given out here, as the listing keeps every
  // alias given out. So the few candidates are looked up, not the siblings.
  if (!host_name_is_showable(name)) return {};
  const std::string gb_text = gb(name);
  if (is_gb2312_convertible(name) && is_valid_dos_name(dos_upper(gb_text))) return {};
  DirectoryAliases& given = aliases_[std::string(1, drive.letter) + host_dir];
  if (auto kept = given.alias_of.find(name); kept != given.alias_of.end()) return kept->second;
  for (uint32_t attempt = 0;; ++attempt) {
    std::string alias = dos_alias(name, gb_text, attempt);
    if (given.owner_of.count(alias)) continue;
    std::string as_is = utf8(alias);
    std::string lower = as_is;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (files_->link_status(host_join(host_dir, as_is)).exists() ||
        files_->link_status(host_join(host_dir, lower)).exists())
      continue;
    given.alias_of[name] = alias;
    given.owner_of[alias] = name;
    return alias;
  }
}

std::optional<DosPath> Drives::dos_path_of_host(const std::string& host_path) const {
  std::string real = files_->real_path(host_path);
  if (real.empty()) return std::nullopt;
  const DriveMapping* best = nullptr;
  size_t best_length = 0;
  for (const auto& m : mappings_) {
    const std::string& root = real_roots_.at(m.letter);
    bool inside = root == "/" || real == root ||
                  (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                   real[root.size()] == '/');
    if (!inside || is_hidden(real, m)) continue;
    size_t length = root == "/" ? 0 : root.size();
    if (!best || length < best_length) {
      best = &m;
      best_length = length;
    }
  }
  if (!best) return std::nullopt;
  DosPath path;
  path.drive = best->letter;
  std::string host = real_roots_.at(best->letter);
  std::string rest = real.substr(best_length);
  size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == '/') ++pos;
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    if (end == pos) break;
    std::string name = rest.substr(pos, end - pos);
    std::string dos = plain_dos_name(host, name);
    if (dos.empty()) dos = alias_without_listing(host, name, *best);
    if (dos.empty()) {
      for (const auto& e : *listing_of(host, *best, &host).entries) {
        if (e.host_name == name) {
          dos = e.dos_name;
          break;
        }
      }
    }
    if (dos.empty()) return std::nullopt;
    path.parts.push_back(dos);
    host = host_join(host, name);
    pos = end;
  }
  return path;
}

}  // namespace pc
