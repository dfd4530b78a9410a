// The host's file system as the machine sees it: one interface for every
// host file the drives, DOS, the printer port, screen dumps and fonts touch.
// The machine gets the host's own (`posix_files()`); tests may give it one
// that injects faults (`FaultyFiles`, faulty_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace pc {

// A host error; `HOST_OK` (the zero value) is none.
using HostError = std::errc;
constexpr HostError HOST_OK = HostError{};

enum class HostKind : uint8_t { missing, regular, directory, link, other };

struct HostTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const HostTime&) const = default;
};

struct HostStatus {
  HostKind kind = HostKind::missing;
  uint64_t size = 0;
  HostTime modified;
  HostTime changed;          // the inode's change time
  uint32_t permissions = 0;  // the 07777 bits
  // A shipped file of the program drive that the user has no copy of
  // (layered_files.h): writing it, or renaming onto it, makes the user's copy.
  bool shipped = false;
  // Which object it is: the same pair is the same file or directory.
  uint64_t device = 0;
  uint64_t inode = 0;

  bool exists() const { return kind != HostKind::missing; }
  bool is_directory() const { return kind == HostKind::directory; }
  bool is_regular() const { return kind == HostKind::regular; }
  // Read-only for DOS is the owner's write bit, not access(): a machine run
  // by root must still see read-only files as read-only.
  bool owner_writable() const { return (permissions & 0200) != 0; }
};

struct HostSpace {
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
};

enum class HostAccess : uint8_t { read, write, read_write };
enum class HostSeek : uint8_t { start, current, end };

struct HostOpenMode {
  HostAccess access = HostAccess::read;
  bool create = false;    // make the file when it is missing
  bool truncate = false;  // empty it
  // False: a link as the last component is refused (too_many_symbolic_link_levels).
  bool follow_last_link = true;
};

// Bytes moved by one read or write, and the error that stopped it early.
struct HostCount {
  size_t count = 0;
  HostError error = HOST_OK;
};

// What one copy between two files did. `done` false: the file system
// leaves this copy to its caller and nothing moved. Otherwise `copied` bytes
// arrived and at most one of the errors says which side stopped it early (a
// full disk is a write error).
struct HostCopy {
  bool done = false;
  uint64_t copied = 0;
  HostError read_error = HOST_OK;
  HostError write_error = HOST_OK;
};

class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to `size` bytes: fewer only at the end of the file or when an
  // error (reported with the bytes read before it) stopped it.
  virtual HostCount read(void* buffer, size_t size) = 0;
  // Writes all bytes, or reports how many went before the error.
  virtual HostCount write(const void* data, size_t size) = 0;
  virtual HostError seek(int64_t offset, HostSeek from, uint64_t& position) = 0;
  virtual HostError truncate(uint64_t size) = 0;
  virtual HostError status(HostStatus& out) = 0;
  virtual HostError set_permissions(uint32_t permissions) = 0;
  // Sets the modification (and access) time, seconds since the epoch.
  virtual HostError set_modified(int64_t seconds) = 0;
  // Closes and says whether the data reached the file; destroying an open
  // file closes it without a word.
  virtual HostError close() = 0;
};

// A name in a directory and what the directory itself says of it: `link`
// for a symbolic link, `missing` when the file system does not tell (then
// a status must).
struct HostDirectoryEntry {
  std::string name;
  HostKind kind = HostKind::missing;
};

// A directory held open: its names and the status of each, found relative
// to the directory itself rather than through its whole path again.
class HostDirectory {
 public:
  virtual ~HostDirectory() = default;
  // The names, without "." and "..", in no particular order.
  virtual HostError list(std::vector<HostDirectoryEntry>& out) = 0;
  // The object a name of the directory names, links followed.
  virtual HostStatus status(const std::string& name) = 0;
  // The name itself: kind `link` for a symbolic link.
  virtual HostStatus link_status(const std::string& name) = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  virtual HostError open(const std::string& path, HostOpenMode mode,
                         std::unique_ptr<HostFile>& out) = 0;
  // The object a path names, links followed; kind `missing` when none.
  virtual HostStatus status(const std::string& path) = 0;
  // The path itself: kind `link` for a symbolic link.
  virtual HostStatus link_status(const std::string& path) = 0;
  // The absolute path with every link resolved; empty when it does not exist.
  virtual std::string real_path(const std::string& path) = 0;
  // The names in a directory, without "." and "..", in no particular order.
  virtual HostError list(const std::string& directory, std::vector<std::string>& names) = 0;
  // A directory to list and look into by name. The default goes through
  // list() and the status calls with the joined path.
  virtual HostError open_directory(const std::string& path, std::unique_ptr<HostDirectory>& out);
  virtual HostError remove(const std::string& path) = 0;
  virtual HostError rename(const std::string& from, const std::string& to) = 0;
  virtual HostError make_directory(const std::string& path) = 0;
  virtual HostError remove_directory(const std::string& path) = 0;
  virtual HostError set_permissions(const std::string& path, uint32_t permissions) = 0;
  virtual HostError space(const std::string& path, HostSpace& out) = 0;
  // Copies `from` (from its position to its end) onto `to` at its position,
  // both opened by this file system, with the host's own copy call; each
  // position moves past the bytes copied. The default leaves it to the caller.
  virtual HostCopy copy_data(HostFile& from, HostFile& to);
  // The host path of the shipped file that the user's copy at `path`, or the
  // user's deletion of it, hides (layered_files.h); empty when none is hidden.
  virtual std::string covered_path(const std::string& path);
};

// The host's own file system. One object serves every machine.
std::shared_ptr<HostFiles> posix_files();

// The text of an error, for messages ("No space left on device").
std::string host_error_text(HostError error);

// Reads a whole host file, at most `limit` bytes; false when it cannot be opened.
bool read_host_file(HostFiles& files, const std::string& path, size_t limit, std::string& out);
// Writes a whole host file (created or emptied); the error of the first step that failed.
HostError write_host_file(HostFiles& files, const std::string& path, const std::string& bytes);

}  // namespace pc
