// The typed DOS services (interrupt 21h and its companions) that programs
// call: files and devices through handles, find first/next, directories,
// drives, date and time, memory, load-and-execute. Handles belong to the
// current process (the client, while a resident program serves a far call).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_error.h"
#include "pc/dos/drives.h"
#include "pc/host/host_files.h"
#include "pc/machine/char_device.h"
#include "pc/machine/config.h"
#include "pc/machine/memory.h"

namespace pc {

class Machine;

namespace attr {
constexpr uint8_t READ_ONLY = 0x01;
constexpr uint8_t HIDDEN = 0x02;
constexpr uint8_t SYSTEM = 0x04;
constexpr uint8_t VOLUME = 0x08;
constexpr uint8_t DIRECTORY = 0x10;
constexpr uint8_t ARCHIVE = 0x20;
}  // namespace attr

enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// DOS packed time (hour << 11 | minute << 5 | second / 2) and date
// ((year - 1980) << 9 | month << 5 | day).
struct FileTime {
  uint16_t time = 0;
  uint16_t date = 0;
};

// What find first/next fill in (the DTA's public part) and their state.
struct FindData {
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;  // 8.3, GB2312, as DOS shows it ("REPORT.TXT")
  // Search state, as DOS keeps it in the reserved bytes.
  uint32_t search_id = 0;
};

struct DiskFree {
  // The fields of interrupt 21h function 36h (capped as DOS caps them).
  uint16_t sectors_per_cluster = 0;
  uint16_t available_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
};

// Wildcard matching of DOS: `*` ends the part it stands in, `?` takes any
// character or nothing at the end of a part, "*." matches names without an
// extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// Entries of the system file table: one byte of a handle table names one,
// and NO_HANDLE (FFh) is none.
constexpr size_t SYSTEM_FILE_ENTRIES = 255;

class Dos {
 public:
  explicit Dos(Machine& machine);
  ~Dos();

  // --- files and devices through handles ---
  DosResult<uint16_t> open(std::string_view path, OpenMode mode);
  // Opens for reading the shipped file of the program drive that the user's
  // own copy at `path`, or the user's deletion of it, hides
  // (pc/host/layered_files.h); FILE_NOT_FOUND when none is hidden there.
  DosResult<uint16_t> open_shipped(std::string_view path);
  // True when `path` is a shipped file of the program drive that the user has
  // no copy of: writing it makes the user's copy, deleting that copy gives
  // the shipped file back.
  bool is_shipped(std::string_view path);
  // Creates or truncates a file.
  DosResult<uint16_t> create(std::string_view path, uint8_t attributes = 0);
  // Creates a file that must not exist yet.
  DosResult<uint16_t> create_new(std::string_view path, uint8_t attributes = 0);
  // create or create_new for a copy of `source`: a file made new takes the
  // host name of the source's file when the source's DOS name is an alias
  // of it and the new file would show under the same alias, so a copy
  // keeps the long host name that the alias stands for. Any other name
  // (a new one, or one that would show differently) is made as create does.
  DosResult<uint16_t> create_copy_of(std::string_view path, std::string_view source,
                                     bool must_be_new = false);
  DosResult<uint16_t> read(uint16_t handle, std::span<uint8_t> buffer);
  // Writes; fewer bytes than asked means the disk is full. Writing 0 bytes
  // truncates the file at its position.
  DosResult<uint16_t> write(uint16_t handle, std::span<const uint8_t> data);
  DosResult<uint32_t> seek(uint16_t handle, int32_t offset, SeekFrom from);
  uint16_t close(uint16_t handle);
  DosResult<uint16_t> duplicate(uint16_t handle);
  uint16_t force_duplicate(uint16_t handle, uint16_t target);
  // IOCTL 4400h: bit 7 set = device (bit 0 standard input, bit 1 standard
  // output, bit 2 NUL); else the drive number in the low bits.
  DosResult<uint16_t> device_info(uint16_t handle);
  // The rest of file `from` (its position to its end) onto file `to` in one
  // host copy, both positions moving as reads and writes would move them.
  // `done` false: a device, a handle that cannot read or write, or a host
  // that leaves the copy to reads and writes; nothing moved.
  struct FileCopy {
    bool done = false;
    uint64_t copied = 0;
    bool read_failed = false;
    bool write_failed = false;  // an error other than a full disk
    bool disk_full = false;
  };
  FileCopy copy_file_data(uint16_t from, uint16_t to);
  DosResult<FileTime> get_file_time(uint16_t handle);
  uint16_t set_file_time(uint16_t handle, FileTime time);

  // --- names ---
  uint16_t remove(std::string_view path);
  uint16_t rename(std::string_view from, std::string_view to);
  // A rename onto a name that a file may hold: that file is replaced in one
  // step (the host's rename), so the name never stands empty in between,
  // as it would after remove and rename. A read-only file there goes like
  // any other (the callers replaced such files after clearing them); a
  // directory there is refused (access denied); like rename, it does not
  // ask whether the file is open (a resident child may hold a handle it
  // inherited); a free name is a plain rename.
  uint16_t rename_over(std::string_view from, std::string_view to);
  // rename_over for a copy of `source` written under another name: where
  // `to` is free, the file takes the host name create_copy_of would have
  // given it, so a copy committed by a rename keeps the long host name
  // the source's alias stands for.
  uint16_t rename_over_as_copy_of(std::string_view from, std::string_view to,
                                  std::string_view source);
  DosResult<uint8_t> get_attributes(std::string_view path);
  uint16_t set_attributes(std::string_view path, uint8_t attributes);
  // What a search fills in: everything, or only the names and the
  // attributes that decide what a search finds (no time, date or size and
  // no read-only bit), for walks that only want names: those look at no
  // file, only at the directories.
  enum class FindDetail : uint8_t { full, names };
  uint16_t find_first(std::string_view pattern, uint8_t attributes, FindData& data,
                      FindDetail detail = FindDetail::full);
  uint16_t find_next(FindData& data);

  // --- directories and drives (drive numbers: 0 = default, 1 = A) ---
  uint8_t current_drive() const;  // 0 = A
  // Selects the drive (0 = A) and returns the number of drive letters.
  uint8_t set_current_drive(uint8_t drive);
  DosResult<std::string> current_directory(uint8_t drive);  // "WORK\SUB", no leading '\'
  uint16_t change_directory(std::string_view path);
  uint16_t make_directory(std::string_view path);
  uint16_t remove_directory(std::string_view path);
  // Function 60h: the canonical full path ("C:\WORK\FILE.TXT").
  DosResult<std::string> truename(std::string_view path);
  DosResult<bool> is_removable(uint8_t drive);  // IOCTL 4408h
  DosResult<DiskFree> disk_free(uint8_t drive);
  std::vector<char> cdrom_drives() const;

  // --- system ---
  // Function 30h: AL = major, AH = minor.
  uint16_t version() const { return version_; }
  void set_version(uint8_t major, uint8_t minor) {
    version_ = static_cast<uint16_t>(major | (minor << 8));
  }
  DosDate date();
  DosTime time();
  int weekday();  // 0 = Sunday

  // --- memory (paragraphs) ---
  DosMemory::Result allocate(uint16_t paragraphs);
  uint16_t free(uint16_t segment);
  DosMemory::Result resize(uint16_t segment, uint16_t paragraphs);

  // --- devices ---
  void set_device(const std::string& name, std::shared_ptr<CharDevice> device);
  std::shared_ptr<CharDevice> device(const std::string& name) const;
  bool is_device_name(std::string_view path) const;

  // The process's handle table after the program ends: closes its files.
  void close_all(std::array<uint8_t, 20>& handles);
  // The first five handles of the first program.
  void open_standard_handles(std::array<uint8_t, 20>& handles);
  // Copies the inherited handles of a child (each open file gains a user).
  void inherit_handles(const std::array<uint8_t, 20>& from, std::array<uint8_t, 20>& to);

  // The host path of a DOS path (for a host program run by the command
  // interpreter, and for diagnostics); empty when it has none.
  std::string host_path(std::string_view dos_path);

  // Host names that a program asked for as they are spelled on the host
  // ("my table.txt") where DOS knows them only by their alias: one line each
  // ("my table.txt" is MYT~OWME.TXT), for the user after the run.
  const std::vector<std::string>& alias_hints() const { return alias_hints_; }

  struct OpenFile;

 private:
  // `host_name`, when given, is the host name a file made new takes.
  DosResult<uint16_t> open_or_create(std::string_view path, OpenMode mode, bool create,
                                     bool exclusive, uint8_t attributes,
                                     const std::string& host_name = {});
  // The host name of `source` when its DOS name is an alias of it that a
  // file of that host name would also show as `dos_name`; else empty.
  std::string aliased_host_name(std::string_view source, const std::string& dos_name);
  uint16_t rename_to(std::string_view from, std::string_view to, bool replace,
                     std::string_view copy_of = {});
  std::string device_of(std::string_view path) const;
  DosResult<uint16_t> new_handle(std::unique_ptr<OpenFile> file);
  // Puts the file into the first free entry of the system file table (and
  // takes it); none when all SYSTEM_FILE_ENTRIES are in use.
  std::optional<uint8_t> add_to_file_table(std::unique_ptr<OpenFile>& file);
  OpenFile* file_of(uint16_t handle);
  std::array<uint8_t, 20>& handles();
  uint16_t resolve(std::string_view path, DosPath& dos, Drives::Location& where);
  uint8_t attributes_of(const std::string& host_path, bool is_dir) const;
  // The same with the file's status at hand (read-only from its bits).
  uint8_t attributes_of(const std::string& host_path, bool is_dir, const HostStatus& status) const;
  // After a failed open of a name that is no DOS name: the alias of the host
  // file of that spelling in its directory, if there is one.
  void note_alias_hint(std::string_view path);

  Machine& machine_;
  uint16_t version_ = 0x0006;                     // DOS 6.0
  std::vector<std::unique_ptr<OpenFile>> files_;  // the system file table
  std::map<std::string, std::shared_ptr<CharDevice>> devices_;
  std::map<std::string, uint8_t> extra_attributes_;  // hidden/system/archive by host path
  struct Search;
  // The next entry of a search that matches; false at its end.
  bool next_match(Search& search, FindData& data);
  std::map<uint32_t, std::unique_ptr<Search>> searches_;
  uint32_t next_search_id_ = 1;
  std::vector<std::string> alias_hints_;
  // The handle table in use while no program runs (boot, tests).
  std::array<uint8_t, 20> boot_handles_{};
};

// Packs a date and a time into the DOS forms.
FileTime pack_file_time(const DosDate& date, const DosTime& time);

}  // namespace pc
