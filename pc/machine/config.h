// How a machine is set up: drives, date and time, console and the settings of
// the devices. Read from QIVO_* environment variables by the qivo executable;
// tests build one directly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class DriveKind { fixed, removable, cdrom, network };

struct DriveMapping {
  char letter = 'C';
  std::string host_root;  // a host directory
  DriveKind kind = DriveKind::fixed;
  // Host directories below the root that the drive never shows (the host's
  // pseudo file systems when / is the drive).
  std::vector<std::string> hidden;
  bool read_only = false;
};

struct DosDate {
  int year = 1995, month = 1, day = 1;
};
struct DosTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct MachineConfig {
  std::vector<DriveMapping> drives;
  char current_drive = 'C';
  std::string current_directory;  // DOS path without drive, "\WORK"; empty = root
  // When set, the current drive and directory are the DOS path of this host
  // directory (if a drive holds it).
  std::string host_current_directory;

  // The directory holding the program files and data files of the suite, and
  // the drive letter it is mapped to.
  std::string program_host_dir;
  char program_drive = 'Q';
  // The user's own layer of the program drive over program_host_dir, which
  // is then never written (pc/host/layered_files.h); empty for none.
  std::string program_user_dir;

  std::optional<DosDate> date;  // QIVO_DATE; the host's local date otherwise
  std::optional<DosTime> time;  // QIVO_TIME; the host's local time otherwise

  // Console character set of the host: true = convert GB2312 to UTF-8.
  bool console_utf8 = true;
  // Said once at start when the console writes to a terminal: the locale is
  // not UTF-8 and QIVO_CONSOLE does not say what to write.
  std::string locale_hint;

  // Every QIVO_* variable as given, for the devices that read their own.
  std::map<std::string, std::string> variables;

  // What the machine says on standard error when it boots: settings it
  // takes otherwise than they were written (a size it caps, ...).
  std::vector<std::string> notes;

  std::string get(const std::string& name, const std::string& fallback = "") const;

  // The configuration a user at a shell gets: host / as C: (pseudo file
  // systems hidden), the host's current directory as the current directory,
  // the program directory on its own drive, then QIVO_* variables applied.
  // Errors in variables are reported in `errors`.
  static MachineConfig from_environment(const std::map<std::string, std::string>& environment,
                                        const std::string& host_cwd,
                                        const std::string& program_host_dir,
                                        std::vector<std::string>& errors);
};

class HostFiles;

// What HIMEM.SYS gave on a 4 MB machine of the time.
inline constexpr const char* DEFAULT_XMS_SIZE = "3072K";

// The machine a user of these tools had, for settings the environment does
// not give (a setting given, even empty, stays as it is): a Chinese system
// drawing GB2312 text on the graphics screen from the program directory's
// HZK16, and an XMS driver, which the font service needs for its cache and
// for composed glyphs.
void add_installed_defaults(std::map<std::string, std::string>& environment,
                            const std::string& program_host_dir, HostFiles& files);

// Which host programs the command interpreter may run (QIVO_HOST_COMMANDS):
// none (unset, empty or "none"), every one ("all"), or those named in a list
// ("expr,lp" or "expr lp"). Host programs work outside the drives'
// confinement, so they are off unless the user asks for them.
struct HostCommandPolicy {
  bool all = false;
  std::vector<std::string> names;
  bool allows(const std::string& program) const;
};
bool parse_host_commands(const std::string& text, HostCommandPolicy& out, std::string& error);

class HostFiles;

// Checks at start-up that every drive's host directory is one: a missing
// directory, a file, or a mistyped kind (":readnoly" reads as part of the
// directory) is reported with the setting it came from (QIVO_DRIVES, or
// QIVO_HOME for the program drive).
void check_drive_roots(const MachineConfig& config, HostFiles& files,
                       std::vector<std::string>& errors);

// The user's layer of the program drive: a directory, or missing (made at
// the first write), never a file; resolved to its real path. The program
// directory itself as the user's layer means one layer, no user's own.
void settle_user_layer(MachineConfig& config, HostFiles& files, std::vector<std::string>& errors);

// QIVO_SCREEN: an existing directory, or a missing one whose parent exists
// (the first dump makes that one level, never a tree a typo would start).
void check_screen_directory(const MachineConfig& config, HostFiles& files,
                            std::vector<std::string>& errors);

// Parses "C=/srv/dos;D=/mnt/cd:cdrom"; false with a message on bad input.
bool parse_drive_list(const std::string& text, std::vector<DriveMapping>& out, std::string& error);
// A date YYYY-MM-DD that DOS can hold (1980 to 2099; from 1900 for tests of
// the calendars). False with the reason in `error`.
bool parse_date(const std::string& text, DosDate& out, std::string& error);
bool parse_date(const std::string& text, DosDate& out);
bool parse_time(const std::string& text, DosTime& out);

}  // namespace pc
