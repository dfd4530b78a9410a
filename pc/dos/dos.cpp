#include "pc/dos/dos.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "pc/dos/console.h"
#include "pc/host/host_clocks.h"
#include "pc/machine/charset.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace pc {

struct Dos::OpenFile {
  std::unique_ptr<HostFile> file;      // host file, or none for a device
  std::shared_ptr<CharDevice> device;  // when a device
  OpenMode mode = OpenMode::read;
  int users = 1;  // handles that refer to this entry
  char drive = 'C';
  // Lets remove() see that a file is still open.
  std::string host_path;
};

// A search reads its directory as DOS does, one match at a time: the
// entries matched and their statuses looked up only as far as the program
// asks, through the directory held open.
struct Dos::Search {
  std::vector<FindData> ready;  // the volume label, or "." and "..", first
  size_t next_ready = 0;
  Drives::SharedEntries entries;
  size_t next_entry = 0;
  std::string name_pattern;
  uint8_t attributes = 0;
  Dos::FindDetail detail = Dos::FindDetail::full;
  char drive = 'C';
  std::string host_dir;  // ends with '/'
  std::unique_ptr<HostDirectory> directory;
};

namespace {

// Callers test for HOST_OK first: it has no case of its own and would come out as access denied.
uint16_t host_error_to_dos(HostError e) {
  switch (e) {
    case std::errc::no_such_file_or_directory:
      return dos_error::FILE_NOT_FOUND;
    case std::errc::not_a_directory:
      return dos_error::PATH_NOT_FOUND;
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
      return dos_error::TOO_MANY_OPEN_FILES;
    default:
      // Permissions, read-only disks, busy or non-empty directories, a full
      // disk: all of them DOS calls access denied.
      return dos_error::ACCESS_DENIED;
  }
}

// A full disk is a short count to DOS, not an error.
bool is_disk_full(HostError e) {
  // A file at the host's size limit cannot grow either, so it counts as a full disk.
  return e == std::errc::no_space_on_device || e == std::errc::file_too_large;
}

// Standard output and error of the machine: the console device.
class ConsoleDevice : public CharDevice {
 public:
  // The console is held by reference and must outlive the device. The flag only chooses the stream
  // for write(); both kinds read from the same console.
  ConsoleDevice(Console& console, bool error) : console_(console), error_(error) {}
  size_t read(uint8_t* buffer, size_t size) override {
    return console_.read(reinterpret_cast<char*>(buffer), size);
  }
  size_t write(const uint8_t* buffer, size_t size) override {
    std::string_view bytes(reinterpret_cast<const char*>(buffer), size);
    if (error_)
      console_.write_err(bytes);
    else
      console_.write_out(bytes);
    // The full size is reported, so a program never gets a short count from the console.
    return size;
  }
  uint16_t info() const override { return 0x80D3; }  // device, console in and out

 private:
  Console& console_;
  bool error_;
};

// Reads give 0 bytes, which a program takes for the end of the file, and writes report all bytes
// as taken. The constructor of Dos also puts it behind AUX and COM1.
class NulDevice : public CharDevice {
 public:
  size_t read(uint8_t*, size_t) override { return 0; }
  size_t write(const uint8_t*, size_t size) override { return size; }
  uint16_t info() const override { return 0x8084; }
};

// Until a printer is attached, PRN swallows what it gets, as a printer port
// with nothing on it would under DOS's retries being answered with "ignore".
class NoPrinterDevice : public CharDevice {
 public:
  size_t read(uint8_t*, size_t) override { return 0; }
  size_t write(const uint8_t*, size_t size) override { return size; }
  uint16_t info() const override { return 0x80A0; }
};

// The fixed-width form DOS compares a name or pattern in: the base to 8
// characters and the extension to 3, `*` filled with `?`, blanks after.
std::array<char, 11> fixed_form(std::string_view text) {
  std::array<char, 11> out;
  out.fill(' ');
  auto put = [&out](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0, n = 0; i < part.size() && n < width; ++i) {
      if (part[i] == '*') {
        while (n < width) out[at + n++] = '?';
        break;
      }
      out[at + n++] = part[i];
    }
  };
  const size_t dot = text.find('.');
  put(text.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) put(text.substr(dot + 1), 8, 3);
  return out;
}

FileTime file_time_of(HostClocks& clocks, const HostStatus& st) {
  const HostLocalTime local = clocks.local_time_of(st.modified.seconds);
  DosDate d{local.year, local.month, local.day};
  if (d.year < 1980) d = DosDate{1980, 1, 1};
  return pack_file_time(d, DosTime{local.hour, local.minute, local.second, 0});
}

}  // namespace

// The date holds the year since 1980 from bit 9, the month from bit 5 and the day; the time holds
// the hour from bit 11, the minute from bit 5 and half the seconds. 1995-03-20 14:30:07 gives date
// 0x1E74 and time 0x73C3, which reads back as 14:30:06. The year must lie in 1980 to 2107 to fit
// its 7 bits.
FileTime pack_file_time(const DosDate& date, const DosTime& time) {
  FileTime ft;
  ft.time = static_cast<uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
  ft.date = static_cast<uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
  return ft;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  const std::array<char, 11> p = fixed_form(pattern);
  const std::array<char, 11> n = fixed_form(name);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '?') continue;
    char a = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
    if (a != n[i]) return false;
  }
  return true;
}

Dos::Dos(Machine& machine) : machine_(machine) {
  devices_["CON"] = nullptr;  // console: made per direction below
  devices_["NUL"] = std::make_shared<NulDevice>();
  auto printer = std::make_shared<NoPrinterDevice>();
  devices_["PRN"] = printer;
  devices_["LPT1"] = printer;
  devices_["AUX"] = std::make_shared<NulDevice>();
  devices_["COM1"] = devices_["AUX"];
  devices_["CONOUT"] = std::make_shared<ConsoleDevice>(machine.console(), false);
  devices_["CONERR"] = std::make_shared<ConsoleDevice>(machine.console(), true);
  devices_["CON"] = devices_["CONOUT"];

  open_standard_handles(boot_handles_);
}

// Goes over the entries and not the handle tables, so a file shared by several handles is closed
// once.
Dos::~Dos() {
  for (auto& f : files_) {
    if (f && f->file) f->file->close();
  }
}

// Chosen anew on each call, so a handle number has a meaning only for the process that is current.
// With no process running, the boot table serves the same calls.
std::array<uint8_t, 20>& Dos::handles() {
  Process* p = machine_.current_process();
  return p ? p->handles() : boot_handles_;
}

void Dos::open_standard_handles(std::array<uint8_t, 20>& table) {
  table.fill(NO_HANDLE);
  auto add = [&](std::shared_ptr<CharDevice> device, OpenMode mode) {
    auto f = std::make_unique<OpenFile>();
    f->device = std::move(device);
    f->mode = mode;
    f->users = 0;
    return add_to_file_table(f).value_or(NO_HANDLE);
  };
  uint8_t con = add(devices_["CONOUT"], OpenMode::read_write);
  uint8_t err = add(devices_["CONERR"], OpenMode::read_write);
  uint8_t aux = add(devices_["AUX"], OpenMode::read_write);
  uint8_t prn = add(devices_["PRN"], OpenMode::write);
  table[0] = con;
  table[1] = con;
  table[2] = err;
  table[3] = aux;
  table[4] = prn;
  auto use = [&](uint8_t entry, int users) {
    if (entry != NO_HANDLE) files_[entry]->users += users;
  };
  use(con, 2);
  use(err, 1);
  use(aux, 1);
  use(prn, 1);
}

std::optional<uint8_t> Dos::add_to_file_table(std::unique_ptr<OpenFile>& file) {
  // Entries of programs that ended are free again; reuse them so that a
  // machine running many programs never runs out of the 255 entries.
  size_t entry = 0;
  while (entry < files_.size() && files_[entry]) ++entry;
  if (entry >= SYSTEM_FILE_ENTRIES) return std::nullopt;
  if (entry == files_.size()) files_.emplace_back();
  files_[entry] = std::move(file);
  return static_cast<uint8_t>(entry);
}

// Each handle copied counts as a further user, so parent and child can close their own without
// taking the file from the other. Counting goes by handle, not by entry: if 0 and 1 share an
// entry, it gains 2. The old contents of the target table are not released.
void Dos::inherit_handles(const std::array<uint8_t, 20>& from, std::array<uint8_t, 20>& to) {
  to = from;
  for (uint8_t entry : to) {
    if (entry != NO_HANDLE && entry < files_.size() && files_[entry]) files_[entry]->users++;
  }
}

// Works on the table it is given, while close() works on that of the current process. Errors from
// closing on the host are not reported.
void Dos::close_all(std::array<uint8_t, 20>& table) {
  for (size_t h = 0; h < table.size(); ++h) {
    uint8_t entry = table[h];
    table[h] = NO_HANDLE;
    if (entry == NO_HANDLE || entry >= files_.size() || !files_[entry]) continue;
    if (--files_[entry]->users <= 0) {
      if (files_[entry]->file) files_[entry]->file->close();
      // The slot stays in files_ as an empty one. Erasing it would shift the later entries and
      // make the bytes in all handle tables point at the wrong files.
      files_[entry].reset();
    }
  }
}

// Null for a handle outside the table, a closed one or an entry that is gone. The result stays
// good while the entry has users, even if files_ grows, as the vector holds pointers to the
// entries.
Dos::OpenFile* Dos::file_of(uint16_t handle) {
  auto& table = handles();
  if (handle >= table.size()) return nullptr;
  uint8_t entry = table[handle];
  if (entry == NO_HANDLE || entry >= files_.size()) return nullptr;
  return files_[entry].get();
}

DosResult<uint16_t> Dos::new_handle(std::unique_ptr<OpenFile> file) {
  auto& table = handles();
  auto slot = std::find(table.begin(), table.end(), NO_HANDLE);
  if (slot == table.end()) {
    if (file->file) file->file->close();
    return DosResult<uint16_t>::failure(dos_error::TOO_MANY_OPEN_FILES);
  }
  std::optional<uint8_t> entry = add_to_file_table(file);
  if (!entry) {
    if (file->file) file->file->close();
    return DosResult<uint16_t>::failure(dos_error::TOO_MANY_OPEN_FILES);
  }
  *slot = *entry;
  return {0, static_cast<uint16_t>(slot - table.begin())};
}

std::string Dos::device_of(std::string_view path) const {
  // A device name counts in any directory and with any extension.
  size_t start = path.find_last_of("\\/:");
  std::string name = dos_upper(path.substr(start == std::string_view::npos ? 0 : start + 1));
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // These are keys of this class and not DOS devices, so to a program they are ordinary file
  // names.
  if (name == "CONOUT" || name == "CONERR") return "";
  return devices_.count(name) ? name : "";
}

bool Dos::is_device_name(std::string_view path) const {
  return !device_of(path).empty();
}

// Returns 0 or a DOS error. Success does not mean that the file exists: callers must look at
// where.exists.
uint16_t Dos::resolve(std::string_view path, DosPath& dos, Drives::Location& where) {
  if (uint16_t e = machine_.drives().canonicalize(path, dos)) return e;
  return machine_.drives().locate(dos, where);
}

DosResult<uint16_t> Dos::open_or_create(std::string_view path, OpenMode mode, bool create,
                                        bool exclusive, uint8_t attributes,
                                        const std::string& host_name) {
  if (std::string device = device_of(path); !device.empty()) {
    auto f = std::make_unique<OpenFile>();
    f->device = device == "CON" ? devices_["CONOUT"] : devices_[device];
    f->mode = mode;
    return new_handle(std::move(f));
  }
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return DosResult<uint16_t>::failure(e);
  if (dos.is_root()) return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  if (where.is_directory) return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  const DriveMapping* drive = machine_.drives().mapping(dos.drive);
  HostOpenMode host_mode;
  if (create) {
    if (drive->read_only || drive->kind == DriveKind::cdrom)
      return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
    if (exclusive && where.exists) return DosResult<uint16_t>::failure(dos_error::FILE_EXISTS);
    if (where.exists) {
      uint8_t existing = attributes_of(where.host_path, false);
      if (existing & attr::READ_ONLY) return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
    }
    host_mode.access = HostAccess::read_write;
    host_mode.create = true;
    host_mode.truncate = true;
  } else {
    if (!where.exists) return DosResult<uint16_t>::failure(dos_error::FILE_NOT_FOUND);
    if (mode != OpenMode::read && (drive->read_only || drive->kind == DriveKind::cdrom))
      return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
    if (mode != OpenMode::read && (attributes_of(where.host_path, false) & attr::READ_ONLY))
      return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
    host_mode.access = mode == OpenMode::read    ? HostAccess::read
                       : mode == OpenMode::write ? HostAccess::write
                                                 : HostAccess::read_write;
  }
  HostFiles& files = machine_.files();
  // A new file under a host name of its own, in the directory the DOS name
  // would have put it; never over a host file of that name.
  bool named = false;
  if (create && !where.exists && !host_name.empty()) {
    std::string candidate = where.host_path.substr(0, where.host_path.rfind('/') + 1) + host_name;
    if (candidate != where.host_path && !files.link_status(candidate).exists()) {
      where.host_path = candidate;
      named = true;
    }
  }
  if (create) machine_.drives().forget_listings();
  std::unique_ptr<HostFile> file;
  host_mode.follow_last_link = false;
  HostError opened = files.open(where.host_path, host_mode, file);
  if (opened == std::errc::too_many_symbolic_link_levels) {
    // A link inside the drive was checked by locate(); open what it points at.
    host_mode.follow_last_link = true;
    opened = files.open(where.host_path, host_mode, file);
  }
  if (opened != HOST_OK) return DosResult<uint16_t>::failure(host_error_to_dos(opened));
  HostStatus st;
  if (file->status(st) == HOST_OK && !st.is_regular()) {
    file->close();
    return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  }
  if (named) {
    // The directory must show the file under the DOS name asked for (two
    // host names of one directory may share an alias); if not, it is made
    // under that DOS name instead.
    machine_.drives().forget_listings();
    Drives::Location shown;
    if (machine_.drives().locate(dos, shown) != 0 || shown.host_path != where.host_path) {
      file->close();
      files.remove(where.host_path);
      machine_.drives().forget_listings();
      return open_or_create(path, mode, create, exclusive, attributes);
    }
  }
  if (create) {
    extra_attributes_[where.host_path] =
        static_cast<uint8_t>((attributes & (attr::HIDDEN | attr::SYSTEM)) | attr::ARCHIVE);
    if (attributes & attr::READ_ONLY) file->set_permissions(st.permissions & ~0222u);
  }
  auto f = std::make_unique<OpenFile>();
  f->file = std::move(file);
  f->mode = create ? OpenMode::read_write : mode;
  f->drive = dos.drive;
  f->host_path = where.host_path;
  return new_handle(std::move(f));
}

DosResult<uint16_t> Dos::open(std::string_view path, OpenMode mode) {
  DosResult<uint16_t> opened = open_or_create(path, mode, false, false, 0);
  if (opened.error == dos_error::FILE_NOT_FOUND || opened.error == dos_error::PATH_NOT_FOUND)
    note_alias_hint(path);
  return opened;
}

void Dos::note_alias_hint(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // A DOS name is looked for as it is: only a name DOS cannot hold (blanks,
  // too long) may be the host spelling of an aliased file. Probes for
  // missing files of valid names list no directory.
  if (name.empty() || is_valid_dos_name(dos_upper(name))) return;
  std::string directory(cut == std::string_view::npos ? "" : path.substr(0, cut + 1));
  if (directory.empty() || directory.back() == ':') directory += ".";
  DosPath dos;
  std::vector<DirEntry> entries;
  Drives& drives = machine_.drives();
  if (drives.canonicalize(directory, dos) != 0 || drives.list(dos, entries) != 0) return;
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string spelled = lower(utf8(name));
  for (const DirEntry& entry : entries) {
    if (lower(entry.host_name) != spelled) continue;
    std::string hint = "'" + entry.host_name + "' is " + utf8(entry.dos_name) + " in DOS";
    if (std::find(alias_hints_.begin(), alias_hints_.end(), hint) == alias_hints_.end())
      alias_hints_.push_back(std::move(hint));
    return;
  }
}

bool Dos::is_shipped(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (resolve(path, dos, where) != 0 || !where.exists) return false;
  return machine_.files().status(where.host_path).shipped;
}

DosResult<uint16_t> Dos::open_shipped(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return DosResult<uint16_t>::failure(e);
  if (where.is_directory) return DosResult<uint16_t>::failure(dos_error::FILE_NOT_FOUND);
  const std::string shipped = machine_.files().covered_path(where.host_path);
  if (shipped.empty()) return DosResult<uint16_t>::failure(dos_error::FILE_NOT_FOUND);
  std::unique_ptr<HostFile> file;
  if (HostError e = machine_.files().open(shipped, HostOpenMode{}, file); e != HOST_OK)
    return DosResult<uint16_t>::failure(host_error_to_dos(e));
  auto f = std::make_unique<OpenFile>();
  f->file = std::move(file);
  f->drive = dos.drive;
  f->host_path = shipped;
  return new_handle(std::move(f));
}

DosResult<uint16_t> Dos::create(std::string_view path, uint8_t attributes) {
  return open_or_create(path, OpenMode::read_write, true, false, attributes);
}

DosResult<uint16_t> Dos::create_new(std::string_view path, uint8_t attributes) {
  return open_or_create(path, OpenMode::read_write, true, true, attributes);
}

DosResult<uint16_t> Dos::create_copy_of(std::string_view path, std::string_view source,
                                        bool must_be_new) {
  DosPath target;
  std::string host_name;
  if (machine_.drives().canonicalize(path, target) == 0 && !target.is_root())
    host_name = aliased_host_name(source, target.parts.back());
  return open_or_create(path, OpenMode::read_write, true, must_be_new, 0, host_name);
}

// Returns the source's host name only if dos_name is an alias of it. Each failure gives an empty
// string, which makes open_or_create() fall back on the DOS name.
std::string Dos::aliased_host_name(std::string_view source, const std::string& dos_name) {
  // Ties between two host names of a directory take the next attempts;
  // a few cover every tie a directory of real files has.
  constexpr uint32_t ALIAS_ATTEMPTS = 4;
  if (is_device_name(source)) return {};
  DosPath from;
  Drives::Location where;
  // The root is ruled out here, before parts.back() below, which needs at least one part.
  if (resolve(source, from, where) || !where.exists || where.is_directory || from.is_root())
    return {};
  // A copy made under another name must get that name and not the source's.
  if (from.parts.back() != dos_name) return {};
  std::string name = where.host_path.substr(where.host_path.rfind('/') + 1);
  std::string gb_name = gb(name);
  if (is_valid_dos_name(dos_upper(gb_name))) return {};  // its own DOS name, no alias
  for (uint32_t attempt = 0; attempt < ALIAS_ATTEMPTS; ++attempt)
    if (dos_alias(name, gb_name, attempt) == dos_name) return name;
  return {};
}

DosResult<uint16_t> Dos::read(uint16_t handle, std::span<uint8_t> buffer) {
  OpenFile* f = file_of(handle);
  if (!f) return DosResult<uint16_t>::failure(dos_error::INVALID_HANDLE);
  if (f->mode == OpenMode::write) return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  size_t want = std::min<size_t>(buffer.size(), 0xFFFF);
  if (f->device) return {0, static_cast<uint16_t>(f->device->read(buffer.data(), want))};
  // One host read: a host that gives fewer bytes than asked shows the
  // program what a short read is under DOS, the end of the file.
  HostCount got = f->file->read(buffer.data(), want);
  if (got.error != HOST_OK && got.count == 0)
    return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  return {0, static_cast<uint16_t>(got.count)};
}

DosResult<uint16_t> Dos::write(uint16_t handle, std::span<const uint8_t> data) {
  OpenFile* f = file_of(handle);
  if (!f) return DosResult<uint16_t>::failure(dos_error::INVALID_HANDLE);
  if (f->mode == OpenMode::read) return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
  size_t want = std::min<size_t>(data.size(), 0xFFFF);
  if (f->device) return {0, static_cast<uint16_t>(f->device->write(data.data(), want))};
  if (want == 0) {
    uint64_t pos = 0;
    if (f->file->seek(0, HostSeek::current, pos) != HOST_OK || f->file->truncate(pos) != HOST_OK)
      return DosResult<uint16_t>::failure(dos_error::ACCESS_DENIED);
    return {0, 0};
  }
  // A full disk is a short count, as DOS reports it; other failures are
  // errors unless some bytes went.
  HostCount put = f->file->write(data.data(), want);
  if (put.error != HOST_OK && put.count == 0 && !is_disk_full(put.error))
    return DosResult<uint16_t>::failure(host_error_to_dos(put.error));
  return {0, static_cast<uint16_t>(put.count)};
}

Dos::FileCopy Dos::copy_file_data(uint16_t from, uint16_t to) {
  OpenFile* source = file_of(from);
  OpenFile* target = file_of(to);
  FileCopy result;
  if (!source || !target || !source->file || !target->file) return result;
  if (source->mode == OpenMode::write || target->mode == OpenMode::read) return result;
  const HostCopy copy = machine_.files().copy_data(*source->file, *target->file);
  if (!copy.done) return result;
  result.done = true;
  result.copied = copy.copied;
  result.read_failed = copy.read_error != HOST_OK;
  result.disk_full = is_disk_full(copy.write_error);
  result.write_failed = copy.write_error != HOST_OK && !result.disk_full;
  return result;
}

// The offset is signed for all three origins: -10 from the end of a 100-byte file gives position
// 90.
DosResult<uint32_t> Dos::seek(uint16_t handle, int32_t offset, SeekFrom from) {
  OpenFile* f = file_of(handle);
  if (!f) return DosResult<uint32_t>::failure(dos_error::INVALID_HANDLE);
  // Devices have no position, so each seek succeeds and reports 0.
  if (f->device) return {0, 0};
  HostSeek whence = from == SeekFrom::start     ? HostSeek::start
                    : from == SeekFrom::current ? HostSeek::current
                                                : HostSeek::end;
  uint64_t pos = 0;
  if (f->file->seek(offset, whence, pos) != HOST_OK) {
    // DOS lets a program seek before the start; the position wraps as a
    // 32-bit value and the next read fails. Keep the file where it is.
    return DosResult<uint32_t>::failure(dos_error::INVALID_FUNCTION);
  }
  return {0, static_cast<uint32_t>(pos)};
}

uint16_t Dos::close(uint16_t handle) {
  auto& table = handles();
  if (handle >= table.size() || table[handle] == NO_HANDLE) return dos_error::INVALID_HANDLE;
  uint8_t entry = table[handle];
  // The handle is given up before the host close, so it is free even when that close reports an
  // error.
  table[handle] = NO_HANDLE;
  if (entry >= files_.size() || !files_[entry]) return dos_error::INVALID_HANDLE;
  if (--files_[entry]->users <= 0) {
    // A host may report a failed write only when the file is closed, so the result is passed on to
    // the program.
    HostError closed = HOST_OK;
    if (files_[entry]->file) closed = files_[entry]->file->close();
    files_[entry].reset();
    if (closed != HOST_OK) return dos_error::ACCESS_DENIED;
  }
  return 0;
}

// The new handle refers to the same entry, so a seek through one moves the other too.
DosResult<uint16_t> Dos::duplicate(uint16_t handle) {
  auto& table = handles();
  if (!file_of(handle)) return DosResult<uint16_t>::failure(dos_error::INVALID_HANDLE);
  auto slot = std::find(table.begin(), table.end(), NO_HANDLE);
  if (slot == table.end()) return DosResult<uint16_t>::failure(dos_error::TOO_MANY_OPEN_FILES);
  *slot = table[handle];
  // The slot already holds the entry number copied just above.
  files_[*slot]->users++;
  return {0, static_cast<uint16_t>(slot - table.begin())};
}

// Makes target mean the same as handle, closing what it referred to. Programs redirect with it: a
// file's handle copied onto handle 1 receives the standard output.
uint16_t Dos::force_duplicate(uint16_t handle, uint16_t target) {
  auto& table = handles();
  if (!file_of(handle) || target >= table.size()) return dos_error::INVALID_HANDLE;
  // Must come before the close below, which would otherwise shut the very handle that is to be
  // copied.
  if (handle == target) return 0;
  // If both handles already share an entry, its count goes from 2 to 1 here and back to 2 below,
  // so the entry survives.
  if (table[target] != NO_HANDLE) close(target);
  table[target] = table[handle];
  files_[table[target]]->users++;
  return 0;
}

// A file gives its drive number, 0 for A and 2 for C. The words of the devices above all have bit
// 7 set, which no drive number has, and programs tell files from devices by it.
DosResult<uint16_t> Dos::device_info(uint16_t handle) {
  OpenFile* f = file_of(handle);
  if (!f) return DosResult<uint16_t>::failure(dos_error::INVALID_HANDLE);
  if (f->device) return {0, f->device->info()};
  return {0, static_cast<uint16_t>(f->drive - 'A')};
}

DosResult<FileTime> Dos::get_file_time(uint16_t handle) {
  OpenFile* f = file_of(handle);
  if (!f) return DosResult<FileTime>::failure(dos_error::INVALID_HANDLE);
  if (f->device) return {0, pack_file_time(date(), time())};
  HostStatus st;
  if (f->file->status(st) != HOST_OK) return DosResult<FileTime>::failure(dos_error::ACCESS_DENIED);
  return {0, file_time_of(machine_.host_clocks(), st)};
}

uint16_t Dos::set_file_time(uint16_t handle, FileTime ft) {
  OpenFile* f = file_of(handle);
  if (!f) return dos_error::INVALID_HANDLE;
  if (f->device) return 0;
  const HostLocalTime local{
      ((ft.date >> 9) & 0x7F) + 1980, (ft.date >> 5) & 0x0F, ft.date & 0x1F,
      (ft.time >> 11) & 0x1F,         (ft.time >> 5) & 0x3F, (ft.time & 0x1F) * 2};
  const int64_t t = machine_.host_clocks().seconds_of_local(local);
  if (f->file->set_modified(t) != HOST_OK) return dos_error::ACCESS_DENIED;
  return 0;
}

uint8_t Dos::attributes_of(const std::string& host_path, bool is_dir) const {
  return attributes_of(host_path, is_dir,
                       is_dir ? HostStatus{} : machine_.files().status(host_path));
}

uint8_t Dos::attributes_of(const std::string& host_path, bool is_dir,
                           const HostStatus& status) const {
  uint8_t a = is_dir ? attr::DIRECTORY : attr::ARCHIVE;
  auto it = extra_attributes_.find(host_path);
  if (it != extra_attributes_.end()) {
    a = static_cast<uint8_t>((a & attr::DIRECTORY) | (it->second & ~attr::READ_ONLY));
    if (is_dir) a |= attr::DIRECTORY;
  }
  // The owner's write bit, not access(): a machine run by root must still
  // see read-only files as read-only.
  if (!is_dir && status.exists() && !status.owner_writable()) a |= attr::READ_ONLY;
  return a;
}

uint16_t Dos::remove(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return e;
  if (!where.exists) return dos_error::FILE_NOT_FOUND;
  if (where.is_directory) return dos_error::ACCESS_DENIED;
  if (attributes_of(where.host_path, false) & attr::READ_ONLY) return dos_error::ACCESS_DENIED;
  const DriveMapping* drive = machine_.drives().mapping(dos.drive);
  if (drive->read_only || drive->kind == DriveKind::cdrom) return dos_error::ACCESS_DENIED;
  // As with SHARE loaded: a file that is open is not deleted under its
  // users, whose later writes would go nowhere.
  for (const auto& f : files_) {
    if (f && f->file && f->host_path == where.host_path) return dos_error::ACCESS_DENIED;
  }
  machine_.drives().forget_listings();
  if (HostError e = machine_.files().remove(where.host_path); e != HOST_OK)
    return host_error_to_dos(e);
  // Otherwise a file that later appears on the host under this path would take over the old hidden
  // or system bits.
  extra_attributes_.erase(where.host_path);
  return 0;
}

uint16_t Dos::rename(std::string_view from, std::string_view to) {
  return rename_to(from, to, false);
}

uint16_t Dos::rename_over(std::string_view from, std::string_view to) {
  return rename_to(from, to, true);
}

uint16_t Dos::rename_over_as_copy_of(std::string_view from, std::string_view to,
                                     std::string_view source) {
  return rename_to(from, to, true, source);
}

uint16_t Dos::rename_to(std::string_view from, std::string_view to, bool replace,
                        std::string_view copy_of) {
  DosPath a, b;
  Drives::Location wa, wb;
  if (uint16_t e = resolve(from, a, wa)) return e;
  if (!wa.exists) return dos_error::FILE_NOT_FOUND;
  if (wa.is_directory && replace) return dos_error::ACCESS_DENIED;
  uint16_t e = resolve(to, b, wb);
  if (e == dos_error::INVALID_DRIVE) return dos_error::NOT_SAME_DEVICE;
  if (e) return e;
  if (a.drive != b.drive) return dos_error::NOT_SAME_DEVICE;
  if (wb.exists && (!replace || wb.is_directory)) {
    // A shipped file of the program drive gives way: the renamed file becomes
    // the user's copy over it, as a write to it would.
    const HostStatus target = machine_.files().status(wb.host_path);
    if (!target.shipped || !target.is_regular()) return dos_error::ACCESS_DENIED;
  }
  if (wb.exists && wa.host_path == wb.host_path) return 0;
  if (!wb.exists && !copy_of.empty() && !b.is_root()) {
    const std::string host_name = aliased_host_name(copy_of, b.parts.back());
    const std::string candidate = wb.host_path.substr(0, wb.host_path.rfind('/') + 1) + host_name;
    if (!host_name.empty() && candidate != wb.host_path &&
        !machine_.files().link_status(candidate).exists()) {
      wb.host_path = candidate;
    }
  }
  const DriveMapping* drive = machine_.drives().mapping(a.drive);
  if (drive->read_only || drive->kind == DriveKind::cdrom) return dos_error::ACCESS_DENIED;
  machine_.drives().forget_listings();
  if (HostError failed = machine_.files().rename(wa.host_path, wb.host_path); failed != HOST_OK)
    return host_error_to_dos(failed);
  extra_attributes_.erase(wb.host_path);
  auto it = extra_attributes_.find(wa.host_path);
  if (it != extra_attributes_.end()) {
    extra_attributes_[wb.host_path] = it->second;
    extra_attributes_.erase(wa.host_path);
  }
  return 0;
}

DosResult<uint8_t> Dos::get_attributes(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return DosResult<uint8_t>::failure(e);
  if (!where.exists) return DosResult<uint8_t>::failure(dos_error::FILE_NOT_FOUND);
  return {0, attributes_of(where.host_path, where.is_directory)};
}

// Splits the byte: READ_ONLY becomes host permissions, while HIDDEN, SYSTEM and ARCHIVE go to
// extra_attributes_. For a directory, READ_ONLY is accepted but has no effect.
uint16_t Dos::set_attributes(std::string_view path, uint8_t attributes) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return e;
  if (!where.exists) return dos_error::FILE_NOT_FOUND;
  if (attributes & (attr::DIRECTORY | attr::VOLUME)) return dos_error::ACCESS_DENIED;
  const DriveMapping* drive = machine_.drives().mapping(dos.drive);
  if (drive->read_only || drive->kind == DriveKind::cdrom) return dos_error::ACCESS_DENIED;
  HostStatus st = machine_.files().status(where.host_path);
  if (!st.exists()) return dos_error::FILE_NOT_FOUND;
  if (!where.is_directory) {
    uint32_t mode = st.permissions;
    // Setting takes the write bit from everyone, but clearing gives it back to the owner alone:
    // 0664 becomes 0444 and then 0644.
    uint32_t wanted = (attributes & attr::READ_ONLY) ? (mode & ~0222u) : (mode | 0200u);
    // Without a change the host is not asked, so a program can hide a file even if the host would
    // refuse to change its permissions.
    if (wanted != mode) {
      if (HostError e = machine_.files().set_permissions(where.host_path, wanted); e != HOST_OK)
        return host_error_to_dos(e);
    }
  }
  // Stored only after the host has accepted the permissions, so a failed call changes nothing.
  extra_attributes_[where.host_path] =
      static_cast<uint8_t>(attributes & (attr::HIDDEN | attr::SYSTEM | attr::ARCHIVE));
  return 0;
}

uint16_t Dos::find_first(std::string_view pattern, uint8_t attributes, FindData& data,
                         FindDetail detail) {
  // The directory part is a path; the last part is the pattern.
  size_t cut = pattern.find_last_of("\\/:");
  // No directory part is the current directory; a drive alone its current one.
  std::string dir_text(cut == std::string_view::npos ? "." : pattern.substr(0, cut + 1));
  if (dir_text.size() == 2 && dir_text[1] == ':') dir_text.push_back('.');
  std::string name_pattern =
      dos_upper(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
  if (name_pattern.empty()) return dos_error::NO_MORE_FILES;
  // A character no DOS name may hold matches nothing, also past the 8.3
  // cut: "A.TXT;B.TXT" does not find A.TXT.
  if (!is_valid_dos_pattern(name_pattern)) return dos_error::NO_MORE_FILES;
  DosPath dir;
  if (uint16_t e = machine_.drives().canonicalize(dir_text, dir)) {
    return e == dos_error::INVALID_DRIVE ? e : dos_error::PATH_NOT_FOUND;
  }
  auto search = std::make_unique<Search>();
  if (attributes == attr::VOLUME) {
    FindData label;
    label.attributes = attr::VOLUME;
    label.name = std::string("DRIVE_") + dir.drive;
    search->ready.push_back(label);
  } else {
    std::string host_dir;
    if (machine_.drives().list_shared(dir, search->entries, host_dir))
      return dos_error::PATH_NOT_FOUND;
    // "." carries the time of the directory itself and ".." that of its
    // parent, as DOS keeps them in the directory's first two entries.
    auto add_dot = [&](const std::string& name) {
      if (!(attributes & attr::DIRECTORY) || dir.is_root()) return;
      if (!dos_wildcard_match(name_pattern, name) && name_pattern != name) return;
      FindData d;
      d.attributes = attr::DIRECTORY;
      d.name = name;
      // The DOS parent's host path is the directory's without its last
      // name (a DOS path is found name by name, links left as they are).
      std::string host_path = host_dir;
      if (name == "..")
        host_path = host_path.substr(0, host_path.find_last_of('/', host_path.size() - 2) + 1);
      const FileTime ft = file_time_of(machine_.host_clocks(), machine_.files().status(host_path));
      d.time = ft.time;
      d.date = ft.date;
      search->ready.push_back(d);
    };
    add_dot(".");
    add_dot("..");
    search->name_pattern = std::move(name_pattern);
    search->attributes = attributes;
    search->detail = detail;
    search->drive = dir.drive;
    if (!host_dir.ends_with('/')) host_dir += '/';
    search->host_dir = std::move(host_dir);
    // A search for names looks at no file; only a full one needs the handle.
    if (detail == FindDetail::full)
      machine_.files().open_directory(search->host_dir, search->directory);
  }
  if (!next_match(*search, data)) return dos_error::FILE_NOT_FOUND;
  // Searches are never closed by DOS programs; keep only the newest ones.
  if (searches_.size() >= 64) searches_.erase(searches_.begin());
  uint32_t id = next_search_id_++;
  searches_[id] = std::move(search);
  data.search_id = id;
  return 0;
}

bool Dos::next_match(Search& s, FindData& data) {
  if (s.next_ready < s.ready.size()) {
    data = s.ready[s.next_ready++];
    return true;
  }
  const size_t count = s.entries ? s.entries->size() : 0;
  while (s.next_entry < count) {
    const DirEntry& e = (*s.entries)[s.next_entry++];
    if (!dos_wildcard_match(s.name_pattern, e.dos_name)) continue;
    // The listing already knows each entry's host name: resolving every
    // name again would list the directory once per entry. The directory
    // lies inside the drive, and so does every name in it but a link.
    const std::string host_path = s.host_dir + e.host_name;
    if (e.is_link && !machine_.drives().contains(s.drive, host_path)) continue;
    HostStatus st;
    if (s.detail == FindDetail::full) {
      st = s.directory ? s.directory->status(e.host_name) : machine_.files().status(host_path);
      if (!st.exists()) continue;
    }
    uint8_t a = attributes_of(host_path, e.is_directory, st);
    // Hidden, system and directory entries only when asked for.
    uint8_t special = a & (attr::HIDDEN | attr::SYSTEM | attr::DIRECTORY);
    if (special & ~s.attributes) continue;
    data = FindData{};
    data.attributes = a;
    data.name = e.dos_name;
    if (s.detail == FindDetail::names) return true;
    FileTime ft = file_time_of(machine_.host_clocks(), st);
    data.time = ft.time;
    data.date = ft.date;
    data.size = e.is_directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(st.size, 0xFFFFFFFF));
    return true;
  }
  return false;
}

uint16_t Dos::find_next(FindData& data) {
  auto it = searches_.find(data.search_id);
  if (it == searches_.end()) return dos_error::NO_MORE_FILES;
  uint32_t id = data.search_id;
  if (!next_match(*it->second, data)) {
    searches_.erase(it);
    data.search_id = id;
    return dos_error::NO_MORE_FILES;
  }
  data.search_id = id;
  return 0;
}

uint8_t Dos::current_drive() const {
  return static_cast<uint8_t>(machine_.drives().current_drive() - 'A');
}

// Takes 0 for A. The result is the count of drive letters up to the last drive, 5 if that is E,
// and it does not tell whether the change worked; current_drive() does.
uint8_t Dos::set_current_drive(uint8_t drive) {
  machine_.drives().set_current_drive(static_cast<char>('A' + drive));
  return static_cast<uint8_t>(machine_.drives().last_drive() - 'A' + 1);
}

DosResult<std::string> Dos::current_directory(uint8_t drive) {
  // Here 0 means the current drive and 1 means A, unlike in set_current_drive(): 3 gives C.
  char letter = drive == 0 ? machine_.drives().current_drive() : static_cast<char>('A' + drive - 1);
  if (!machine_.drives().mapping(letter))
    return DosResult<std::string>::failure(dos_error::INVALID_DRIVE);
  // Joined without a drive and without a leading backslash, as DOS returns it; the root gives an
  // empty string.
  std::string s;
  for (const auto& p : machine_.drives().current_directory(letter)) {
    if (!s.empty()) s += '\\';
    s += p;
  }
  return {0, s};
}

// Changes the directory of the drive in the path but does not make that drive the current one.
uint16_t Dos::change_directory(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where))
    return e == dos_error::INVALID_DRIVE ? e : dos_error::PATH_NOT_FOUND;
  if (!where.exists || !where.is_directory) return dos_error::PATH_NOT_FOUND;
  machine_.drives().set_current_directory(dos.drive, dos.parts);
  return 0;
}

uint16_t Dos::make_directory(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return e;
  // A file of that name stands in the way just as a directory does.
  if (where.exists || dos.is_root()) return dos_error::ACCESS_DENIED;
  const DriveMapping* drive = machine_.drives().mapping(dos.drive);
  if (drive->read_only || drive->kind == DriveKind::cdrom) return dos_error::ACCESS_DENIED;
  machine_.drives().forget_listings();
  if (HostError e = machine_.files().make_directory(where.host_path); e != HOST_OK)
    return host_error_to_dos(e);
  return 0;
}

uint16_t Dos::remove_directory(std::string_view path) {
  DosPath dos;
  Drives::Location where;
  if (uint16_t e = resolve(path, dos, where)) return e;
  if (!where.exists || !where.is_directory) return dos_error::PATH_NOT_FOUND;
  if (dos.is_root()) return dos_error::ACCESS_DENIED;
  // Compared with the current directory of the drive in the path, even while another drive is
  // current.
  if (machine_.drives().current_directory(dos.drive) == dos.parts)
    return dos_error::REMOVE_CURRENT_DIRECTORY;
  const DriveMapping* drive = machine_.drives().mapping(dos.drive);
  if (drive->read_only || drive->kind == DriveKind::cdrom) return dos_error::ACCESS_DENIED;
  machine_.drives().forget_listings();
  // A directory that still holds files is refused by the host and comes out as access denied.
  if (HostError e = machine_.files().remove_directory(where.host_path); e != HOST_OK)
    return host_error_to_dos(e);
  return 0;
}

DosResult<std::string> Dos::truename(std::string_view path) {
  // The forward slash is what DOS itself returns for a device, and it sets the result apart from a
  // file path.
  if (std::string device = device_of(path); !device.empty()) return {0, "C:/" + device};
  DosPath dos;
  if (uint16_t e = machine_.drives().canonicalize(path, dos))
    return DosResult<std::string>::failure(e);
  Drives::Location where;
  // For something that exists, the way goes to the host path and back, so the answer is the DOS
  // path the drives give for that host file. A name that does not exist yet gets its canonical
  // text.
  if (machine_.drives().locate(dos, where) == 0 && where.exists) {
    if (auto real = machine_.drives().dos_path_of_host(where.host_path)) return {0, real->text()};
  }
  return {0, dos.text()};
}

DosResult<bool> Dos::is_removable(uint8_t drive) {
  char letter = drive == 0 ? machine_.drives().current_drive() : static_cast<char>('A' + drive - 1);
  const DriveMapping* m = machine_.drives().mapping(letter);
  if (!m) return DosResult<bool>::failure(dos_error::INVALID_DRIVE);
  // The question has no answer for these drives, so it fails instead of saying no.
  if (m->kind == DriveKind::network || m->kind == DriveKind::cdrom)
    return DosResult<bool>::failure(dos_error::INVALID_FUNCTION);
  return {0, m->kind == DriveKind::removable};
}

// The byte counts are kept in full, while the cluster counts are limited to what 16 bits can hold.
DosResult<DiskFree> Dos::disk_free(uint8_t drive) {
  char letter = drive == 0 ? machine_.drives().current_drive() : static_cast<char>('A' + drive - 1);
  const DriveMapping* m = machine_.drives().mapping(letter);
  if (!m) return DosResult<DiskFree>::failure(dos_error::INVALID_DRIVE);
  HostSpace space;
  if (machine_.files().space(m->host_root, space) != HOST_OK)
    return DosResult<DiskFree>::failure(dos_error::DRIVE_NOT_READY);
  DiskFree f;
  f.free_bytes = space.free_bytes;
  f.total_bytes = space.total_bytes;
  // Nothing can be written there, so no space is offered even if the host disk has some.
  if (m->kind == DriveKind::cdrom || m->read_only) f.free_bytes = 0;
  // DOS reports 512-byte sectors, 64 sectors a cluster and at most 65 535
  // clusters: anything beyond about 2 GB reads as 2 GB.
  f.bytes_per_sector = 512;
  f.sectors_per_cluster = 64;
  constexpr uint64_t CLUSTER = 512 * 64;
  // A cluster is 32 768 bytes: 1 GB gives 32 768 clusters, and 65 535, the limit, is reached just
  // below 2 GB.
  f.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(f.total_bytes / CLUSTER, 0xFFFF));
  f.available_clusters = static_cast<uint16_t>(std::min<uint64_t>(f.free_bytes / CLUSTER, 0xFFFF));
  return {0, f};
}

std::vector<char> Dos::cdrom_drives() const {
  std::vector<char> out;
  for (const auto& m : machine_.drives().all()) {
    if (m.kind == DriveKind::cdrom) out.push_back(m.letter);
  }
  return out;
}

DosDate Dos::date() {
  return machine_.real_time_clock().date();
}

DosTime Dos::time() {
  return machine_.real_time_clock().time();
}

int Dos::weekday() {
  return machine_.real_time_clock().weekday();
}

// The size is in paragraphs of 16 bytes. The block belongs to the PSP of the current process, or
// to the fixed owner 8 when none is running.
DosMemory::Result Dos::allocate(uint16_t paragraphs) {
  Process* p = machine_.current_process();
  return machine_.dos_memory().allocate(paragraphs, p ? p->psp() : 8);
}

uint16_t Dos::free(uint16_t segment) {
  return machine_.dos_memory().free(segment);
}

DosMemory::Result Dos::resize(uint16_t segment, uint16_t paragraphs) {
  return machine_.dos_memory().resize(segment, paragraphs);
}

// Replaces a device for later opens. Handles already open keep the old one, since their entries
// hold a pointer of their own.
void Dos::set_device(const std::string& name, std::shared_ptr<CharDevice> device) {
  devices_[name] = std::move(device);
  // Copied from the map, because the parameter has been moved from.
  if (name == "PRN") devices_["LPT1"] = devices_["PRN"];
  if (name == "LPT1") devices_["PRN"] = devices_["LPT1"];
}

// Looks the name up exactly as given, so it must be in upper case and without a path; CONOUT and
// CONERR are found here too. Null for an unknown name.
std::shared_ptr<CharDevice> Dos::device(const std::string& name) const {
  auto it = devices_.find(name);
  return it == devices_.end() ? nullptr : it->second;
}

// Empty if the path cannot be resolved. A path that is returned may name a file that does not
// exist.
std::string Dos::host_path(std::string_view dos_path) {
  DosPath dos;
  Drives::Location where;
  if (resolve(dos_path, dos, where)) return "";
  return where.host_path;
}

}  // namespace pc
