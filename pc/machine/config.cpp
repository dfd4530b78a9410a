#include "pc/machine/config.h"

#include <cctype>
#include <cstdio>

#include "pc/bios/keyboard.h"
#include "pc/bios/printer.h"
#include "pc/display/terminal_graphics.h"
#include "pc/host/host_files.h"
#include "pc/xmem/xmem.h"

namespace pc {
namespace {

// Text of nothing but blanks and tabs gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The locale that decides the character type: the first of LC_ALL,
// LC_CTYPE and LANG that is set, as the C library takes it.
std::string ctype_locale(const std::map<std::string, std::string>& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto it = env.find(name);
    if (it != env.end() && !it->second.empty()) return it->second;
  }
  return "";
}

std::string upper_ascii(std::string v) {
  for (auto& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return v;
}

bool locale_is_utf8(const std::map<std::string, std::string>& env) {
  const std::string v = upper_ascii(ctype_locale(env));
  return v.find("UTF-8") != std::string::npos || v.find("UTF8") != std::string::npos;
}

// A terminal of a GB2312 locale (zh_CN.GB2312, zh_CN.GBK, zh_CN.GB18030, or
// zh_CN alone, whose character set is GB2312) takes the bytes as they are.
bool locale_is_gb2312(const std::map<std::string, std::string>& env) {
  const std::string v = upper_ascii(ctype_locale(env));
  for (const char* name : {"GB2312", "GBK", "GB18030", "EUC-CN", "EUCCN"})
    if (v.find(name) != std::string::npos) return true;
  return v == "ZH_CN" || v == "ZH_SG";
}

// The settings of the BIOS devices; each device reads its own at boot.
void check_device_settings(const MachineConfig& c, std::vector<std::string>& errors) {
  if (std::string v = c.get("QIVO_CLOCK"); !v.empty() && v != "virtual" && v != "host")
    errors.push_back("QIVO_CLOCK: expected virtual or host, got '" + v + "'");
  if (std::string v = c.get("QIVO_DISPLAY"); !v.empty() && v != "none" && v != "terminal")
    errors.push_back("QIVO_DISPLAY: expected none or terminal, got '" + v + "'");
  if (std::string v = c.get("QIVO_TERMINAL_AMBIGUOUS"); !v.empty() && v != "narrow" && v != "wide")
    errors.push_back("QIVO_TERMINAL_AMBIGUOUS: expected narrow or wide, got '" + v + "'");
  if (std::string v = c.get("QIVO_TERMINAL_GRAPHICS"); !terminal_graphics_of(v)) {
    const std::string ways = "auto, blocks, braille, sixel, kitty, iterm or text";
    errors.push_back("QIVO_TERMINAL_GRAPHICS: expected " + ways + ", got '" + v + "'");
  }
  std::vector<KeyScriptItem> keys;
  std::string error;
  if (!parse_key_script(c.get("QIVO_KEYS"), keys, error)) errors.push_back("QIVO_KEYS: " + error);
  std::vector<PrinterEvent> events;
  if (!parse_printer_status_script(c.get("QIVO_LPT1_STATUS"), events, error))
    errors.push_back("QIVO_LPT1_STATUS: " + error);
  HostCommandPolicy host_commands;
  if (!parse_host_commands(c.get("QIVO_HOST_COMMANDS"), host_commands, error))
    errors.push_back("QIVO_HOST_COMMANDS: " + error);
  for (const char* name : {"QIVO_EXTENDED", "QIVO_XMS", "QIVO_EMS"}) {
    uint32_t kb = 0;
    if (std::string v = c.get(name); !v.empty() && !parse_size_kb(v, kb))
      errors.push_back(std::string(name) + ": a size in KB expected (13000, 13000K, 16M), got '" +
                       v + "'");
  }
}

// Sizes the machine caps, said once at boot rather than taken silently.
void note_capped_sizes(MachineConfig& c) {
  uint32_t kb = 0;
  // Adds only the note and leaves the setting as given. Text that is no size was already reported
  // by check_device_settings.
  if (std::string v = c.get("QIVO_EXTENDED"); parse_size_kb(v, kb) && kb > ExtendedMemory::MAX_KB) {
    c.notes.push_back("QIVO_EXTENDED: " + v + " is more than 24-bit addresses reach; the machine " +
                      "has " + std::to_string(ExtendedMemory::MAX_KB) + "K of extended memory");
  }
}

bool is_absolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

// The user's layer of the program drive: QIVO_USER_DIR, else qivo in the
// XDG data directory ($XDG_DATA_HOME, by default ~/.local/share). Empty
// when the user has no home to keep it in.
std::string user_layer_directory(const std::map<std::string, std::string>& env,
                                 std::vector<std::string>& errors) {
  auto value = [&env](const char* name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  if (std::string dir = value("QIVO_USER_DIR"); !dir.empty()) {
    if (is_absolute(dir)) return dir;
    errors.push_back("QIVO_USER_DIR: needs an absolute host directory, got '" + dir + "'");
    return "";
  }
  // The XDG rule: a relative XDG_DATA_HOME is ignored.
  if (std::string data = value("XDG_DATA_HOME"); is_absolute(data)) return data + "/qivo";
  if (std::string home = value("HOME"); is_absolute(home) && home != "/")
    return home + "/.local/share/qivo";
  return "";
}

}  // namespace

void settle_user_layer(MachineConfig& config, HostFiles& files, std::vector<std::string>& errors) {
  std::string& dir = config.program_user_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return;
  const HostStatus st = files.status(dir);
  if (st.exists() && !st.is_directory()) {
    errors.push_back("QIVO_USER_DIR: " + dir + " is not a directory");
    return;
  }
  if (std::string real = files.real_path(dir); !real.empty()) dir = real;
  // The program directory as its own user's layer: one layer, written as it is.
  const std::string shipped = files.real_path(config.program_host_dir);
  if (dir == config.program_host_dir || (!shipped.empty() && dir == shipped)) {
    dir.clear();
    return;
  }
  // Inside the shipped tree the user's files would show as a directory of
  // the drive, and writing there would write the shipped tree.
  for (const std::string& root : {config.program_host_dir, shipped}) {
    if (!root.empty() && dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
        dir[root.size()] == '/') {
      errors.push_back("QIVO_USER_DIR: " + dir + " lies inside the program directory " + root);
      return;
    }
  }
}

void add_installed_defaults(std::map<std::string, std::string>& environment,
                            const std::string& program_host_dir, HostFiles& files) {
  // A variable that is set but empty counts as given and keeps the default away.
  if (!environment.count("QIVO_HZK16")) {
    std::string font = program_host_dir + "/HZK16";
    if (files.status(font).is_regular()) environment["QIVO_HZK16"] = font;
  }
  // Any one of the three memory settings means the user has chosen, so no default is mixed in.
  if (!environment.count("QIVO_XMS") && !environment.count("QIVO_EMS") &&
      !environment.count("QIVO_EXTENDED"))
    environment["QIVO_XMS"] = DEFAULT_XMS_SIZE;
}

// Names match whole and case for case; `all` makes the list irrelevant.
bool HostCommandPolicy::allows(const std::string& program) const {
  if (all) return true;
  for (const auto& name : names) {
    if (name == program) return true;
  }
  return false;
}

bool parse_host_commands(const std::string& text, HostCommandPolicy& out, std::string& error) {
  out = HostCommandPolicy{};
  std::string word;
  std::vector<std::string> words;
  // Runs one step past the end, where a comma is pretended, so the last word is stored like the
  // others: in "ls,cat", "cat" is pushed at i = 6.
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ',';
    if (c == ',' || c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  for (const auto& w : words) {
    if (w == "all") {
      out.all = true;
    } else if (w == "none") {
      // Skips only the word itself: "none,ls" still allows ls.
      continue;
    } else if (w.find('/') != std::string::npos) {
      error = "program names without '/' expected, got '" + w + "'";
      return false;
    } else {
      out.names.push_back(w);
    }
  }
  return true;
}

namespace {

constexpr const char* DRIVE_KIND_NAMES = "fixed, removable, cdrom, network, readonly";

// "readnoly" of "/srv/dos:readnoly": a word after the last colon that may
// have been meant as a kind.
std::string suffix_word(const std::string& root) {
  size_t colon = root.rfind(':');
  if (colon == std::string::npos || colon + 1 >= root.size()) return "";
  std::string word = root.substr(colon + 1);
  // One character that is no letter rules the word out, so "/srv/a:b2" brings no remark about
  // drive kinds.
  for (char c : word) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return "";
  }
  return word;
}

}  // namespace

void check_drive_roots(const MachineConfig& config, HostFiles& files,
                       std::vector<std::string>& errors) {
  for (const auto& drive : config.drives) {
    // from_environment puts the program directory among the drives, but its path comes from
    // QIVO_HOME, so that is the setting to name.
    const bool program_drive = drive.letter == config.program_drive;
    const std::string setting = program_drive ? "QIVO_HOME" : "QIVO_DRIVES";
    const std::string what =
        setting + ": drive " + std::string(1, drive.letter) + ": " + drive.host_root;
    HostStatus st = files.status(drive.host_root);
    if (st.is_directory()) continue;
    if (st.exists()) {
      errors.push_back(what + " is not a directory");
      continue;
    }
    std::string message = what + " does not exist";
    // parse_drive_list strips only the kinds it knows, so a misspelt one is still part of the
    // directory here. QIVO_HOME takes no kind, hence no hint for it.
    if (std::string word = suffix_word(drive.host_root); !word.empty() && !program_drive)
      message += " ('" + word + "' is no drive kind: " + DRIVE_KIND_NAMES + ")";
    errors.push_back(message);
  }
}

void check_screen_directory(const MachineConfig& config, HostFiles& files,
                            std::vector<std::string>& errors) {
  // Slashes at the end are cut, or the parent of "/tmp/shots/" would come out as "/tmp/shots"; a
  // lone "/" stays.
  std::string directory = config.get("QIVO_SCREEN");
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory.empty()) return;
  const std::string what = "QIVO_SCREEN: " + directory;
  const HostStatus st = files.status(directory);
  if (st.is_directory()) return;
  if (st.exists()) {
    errors.push_back(what + " is not a directory");
    return;
  }
  // The parent of "shots" is ".", that of "/shots" is "/", and that of "/tmp/a/shots" is "/tmp/a".
  const size_t slash = directory.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : directory.substr(0, slash);
  if (!files.status(parent).is_directory())
    errors.push_back(what + " cannot be made: " + parent +
                     " does not exist (only the last directory of the path is made)");
}

// The fallback stands in only for a missing variable; one set to nothing returns the empty string.
// An empty QIVO_PROGRAM_DRIVE is therefore an error and does not mean Q.
std::string MachineConfig::get(const std::string& name, const std::string& fallback) const {
  auto it = variables.find(name);
  return it == variables.end() ? fallback : it->second;
}

// On failure `out` keeps the entries before the bad one, so the caller has to discard them, as
// from_environment does.
bool parse_drive_list(const std::string& text, std::vector<DriveMapping>& out, std::string& error) {
  out.clear();
  size_t pos = 0;
  // After the last entry pos is one past the size, which ends the loop. For "C=/a;D=/b" (9
  // characters) end is 4, then 9, and pos goes 0, 5, 10.
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string item = trim(text.substr(pos, end - pos));
    pos = end + 1;
    // Empty entries are allowed, so a doubled or final ';' does no harm.
    if (item.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
      error = "drive entry '" + item + "' is not LETTER=DIRECTORY";
      return false;
    }
    DriveMapping m;
    m.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    std::string root = item.substr(2);
    // An optional ":kind" suffix; a colon elsewhere belongs to the directory.
    static const std::pair<const char*, DriveKind> kinds[] = {{":fixed", DriveKind::fixed},
                                                              {":removable", DriveKind::removable},
                                                              {":cdrom", DriveKind::cdrom},
                                                              {":network", DriveKind::network},
                                                              {":readonly", DriveKind::fixed}};
    // Suffixes come off the end one at a time until none fits: "/mnt/cd:cdrom:readonly" loses
    // ":readonly" first and ":cdrom" on the next pass. Of two kinds the one written first wins,
    // because it is stripped last.
    for (bool again = true; again;) {
      again = false;
      for (const auto& [suffix, kind] : kinds) {
        std::string s = suffix;
        // The strict comparison leaves at least one character, so a suffix alone is not taken for
        // a kind and fails the test for '/' below.
        if (root.size() > s.size() && root.compare(root.size() - s.size(), s.size(), s) == 0) {
          root.resize(root.size() - s.size());
          if (s == ":readonly")
            m.read_only = true;
          else
            m.kind = kind;
          again = true;
        }
      }
    }
    if (root.empty() || root[0] != '/') {
      error = "drive " + std::string(1, m.letter) + ": needs an absolute host directory";
      return false;
    }
    // Letters are in upper case by now, so "c=/a;C=/b" counts as given twice.
    for (const auto& other : out) {
      if (other.letter == m.letter) {
        error = "drive " + std::string(1, m.letter) + ": is given twice";
        return false;
      }
    }
    m.host_root = root;
    out.push_back(m);
  }
  return true;
}

bool parse_date(const std::string& text, DosDate& out, std::string& error) {
  int y, m, d;
  char tail;
  // The %c catches text after the day: "1999-12-31x" fills four values and is refused.
  if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) {
    error = "expected YYYY-MM-DD";
    return false;
  }
  // DOS itself holds 1980..2099; earlier dates are still useful for the
  // calendar's tests, so they are allowed down to 1900.
  if (y < 1900 || y > 2099) {
    error = "DOS holds the years 1980 to 2099";
    return false;
  }
  static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is tested before it indexes DAYS. The table gives February 29 days and the last test
  // takes the 29th back in common years: 2000 has one, 1900 does not.
  if (m < 1 || m > 12 || d < 1 || d > DAYS[m - 1] || (m == 2 && d == 29 && !leap)) {
    error = "no such day";
    return false;
  }
  out = DosDate{y, m, d};
  return true;
}

bool parse_date(const std::string& text, DosDate& out) {
  std::string error;
  return parse_date(text, out, error);
}

bool parse_time(const std::string& text, DosTime& out) {
  // Seconds may be left out and then stay 0; %c again makes the count 4 when text follows them.
  int h, m, s = 0;
  char tail;
  int n = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail);
  if (n != 2 && n != 3) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  out = DosTime{h, m, s, 0};
  return true;
}

MachineConfig MachineConfig::from_environment(const std::map<std::string, std::string>& env,
                                              const std::string& host_cwd,
                                              const std::string& program_host_dir,
                                              std::vector<std::string>& errors) {
  MachineConfig c;
  for (const auto& [name, value] : env) {
    if (name.rfind("QIVO_", 0) == 0) c.variables[name] = value;
  }
  c.program_host_dir = program_host_dir;
  c.host_current_directory = host_cwd;
  // One rule for line mode and the full screen: UTF-8, unless QIVO_CONSOLE
  // says otherwise or the locale is a GB2312 one.
  c.console_utf8 = !locale_is_gb2312(env);
  if (!locale_is_utf8(env) && !locale_is_gb2312(env) && c.get("QIVO_CONSOLE").empty())
    c.locale_hint = "qivo: the locale (" +
                    (ctype_locale(env).empty() ? std::string("unset") : ctype_locale(env)) +
                    ") is not UTF-8; Chinese is written as UTF-8 all the same "
                    "(QIVO_CONSOLE=gb2312 writes GB2312)\n";

  std::string drives = c.get("QIVO_DRIVES");
  if (!drives.empty()) {
    std::string error;
    if (!parse_drive_list(drives, c.drives, error)) {
      errors.push_back("QIVO_DRIVES: " + error);
      c.drives.clear();
    }
  }
  if (c.drives.empty()) {
    DriveMapping root;
    root.letter = 'C';
    root.host_root = "/";
    root.hidden = {"/proc", "/sys", "/dev", "/run"};
    c.drives.push_back(root);
  }
  std::string program_drive = c.get("QIVO_PROGRAM_DRIVE", "Q");
  if (program_drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(program_drive[0]))) {
    errors.push_back("QIVO_PROGRAM_DRIVE: one drive letter expected");
    program_drive = "Q";
  }
  c.program_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(program_drive[0])));
  bool taken = false;
  for (const auto& d : c.drives) taken = taken || d.letter == c.program_drive;
  if (taken) {
    errors.push_back(std::string("drive ") + c.program_drive +
                     ": is the program directory; set QIVO_PROGRAM_DRIVE to another letter");
  } else if (!program_host_dir.empty()) {
    DriveMapping p;
    p.letter = c.program_drive;
    p.host_root = program_host_dir;
    c.drives.push_back(p);
    c.program_user_dir = user_layer_directory(env, errors);
  }

  if (std::string v = c.get("QIVO_DATE"); !v.empty()) {
    DosDate d;
    std::string error;
    if (parse_date(v, d, error)) {
      c.date = d;
      if (d.year < 1980)
        c.notes.push_back("QIVO_DATE: " + v + " lies before the years DOS holds (1980 to 2099); " +
                          "programs get it as it is");
    } else {
      errors.push_back("QIVO_DATE: " + error + ", got '" + v + "'");
    }
  }
  if (std::string v = c.get("QIVO_TIME"); !v.empty()) {
    DosTime t;
    if (parse_time(v, t))
      c.time = t;
    else
      errors.push_back("QIVO_TIME: expected HH:MM[:SS], got '" + v + "'");
  }
  if (std::string v = c.get("QIVO_CONSOLE"); !v.empty()) {
    std::string lower;
    for (char ch : v)
      lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    if (lower == "utf-8" || lower == "utf8")
      c.console_utf8 = true;
    else if (lower == "gb2312" || lower == "raw")
      c.console_utf8 = false;
    else
      errors.push_back("QIVO_CONSOLE: expected utf-8 or gb2312, got '" + v + "'");
  }
  check_device_settings(c, errors);
  note_capped_sizes(c);
  return c;
}

}  // namespace pc
