#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/host/host_files.h"

namespace pc {
namespace {

HostError error_of(int e) {
  // A full quota is a full disk to the programs.
  if (e == EDQUOT) return std::errc::no_space_on_device;
  return static_cast<std::errc>(e);
}

// Call it straight after the failed call: any other library call in between may change errno.
HostError last_error() {
  return error_of(errno);
}

// A link can only come from link_status, since stat follows links to their target.
HostKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return HostKind::regular;
  if (S_ISDIR(mode)) return HostKind::directory;
  if (S_ISLNK(mode)) return HostKind::link;
  return HostKind::other;
}

HostStatus status_of(const struct stat& st) {
  HostStatus s;
  s.kind = kind_of(st.st_mode);
  s.size = static_cast<uint64_t>(st.st_size);
  s.modified = HostTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  s.changed = HostTime{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  s.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

// Sole owner of its descriptor. Copying is deleted because two owners would close the same number
// twice, the second time perhaps hitting a file opened since.
class PosixFile : public HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Bytes read before an error stay counted beside it, so a caller has to look at both fields.
  HostCount read(void* buffer, size_t size) override {
    HostCount result;
    auto* bytes = static_cast<char*>(buffer);
    while (result.count < size) {
      ssize_t n = ::read(fd_, bytes + result.count, size - result.count);
      // A signal came before any byte moved; nothing is lost by asking again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.error = last_error();
        break;
      }
      // End of the file: the count stays short and no error is set, which is how callers tell it
      // from a failure.
      if (n == 0) break;
      result.count += static_cast<size_t>(n);
    }
    return result;
  }

  HostCount write(const void* data, size_t size) override {
    HostCount result;
    const auto* bytes = static_cast<const char*>(data);
    while (result.count < size) {
      ssize_t n = ::write(fd_, bytes + result.count, size - result.count);
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing and names no error would keep this loop going for ever, so it
      // is reported as a full disk.
      if (n <= 0) {
        result.error = n < 0 ? last_error() : std::errc::no_space_on_device;
        break;
      }
      result.count += static_cast<size_t>(n);
    }
    return result;
  }

  // `position` is written only on success; it is counted from the start of the file whatever
  // `from` was.
  HostError seek(int64_t offset, HostSeek from, uint64_t& position) override {
    int whence = from == HostSeek::start     ? SEEK_SET
                 : from == HostSeek::current ? SEEK_CUR
                                             : SEEK_END;
    off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) return last_error();
    position = static_cast<uint64_t>(at);
    return HOST_OK;
  }

  // The file position does not move, and bytes gained by growing read as zeros.
  HostError truncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? HOST_OK : last_error();
  }

  HostError status(HostStatus& out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return last_error();
    out = status_of(st);
    return HOST_OK;
  }

  HostError set_permissions(uint32_t permissions) override {
    return ::fchmod(fd_, static_cast<mode_t>(permissions)) == 0 ? HOST_OK : last_error();
  }

  HostError set_modified(int64_t seconds) override {
    struct timespec times[2];
    // futimens takes a pair, access time first; both get the same whole second.
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::futimens(fd_, times) == 0 ? HOST_OK : last_error();
  }

  HostError close() override {
    int fd = fd_;
    // Forgotten before the call, so neither a second close() nor the destructor can close a number
    // that may belong to another file by then. A repeated close() returns HOST_OK.
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? last_error() : HOST_OK;
  }

  int descriptor() const { return fd_; }

 private:
  int fd_;
};

// These errors can only concern the target, so copy_descriptors records them as write errors
// without another try.
bool is_disk_full(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG;
}

// The rest of a copy in plain reads and writes: for file systems the copy
// call does not serve, and to tell a failed read from a failed write.
void copy_by_blocks(HostFile& from, HostFile& to, HostCopy& result) {
  constexpr size_t BLOCK = 1024 * 1024;
  const std::unique_ptr<char[]> buffer(new char[BLOCK]);
  for (;;) {
    const HostCount got = from.read(buffer.get(), BLOCK);
    // What arrived before a read error is still written, so `copied` covers all that could be
    // read.
    if (got.count > 0) {
      const HostCount put = to.write(buffer.get(), got.count);
      result.copied += put.count;
      if (put.error != HOST_OK || put.count < got.count) {
        result.write_error = put.error != HOST_OK ? put.error : std::errc::no_space_on_device;
        return;
      }
    }
    if (got.error != HOST_OK) {
      result.read_error = got.error;
      return;
    }
    // read() fills the block unless the file ends, so the end shows at the latest as an empty
    // block on the next round.
    if (got.count == 0) return;
  }
}

// copy_file_range: the kernel moves the bytes (or shares the blocks, on file
// systems that can), with no trip through this process.
HostCopy copy_descriptors(PosixFile& from, PosixFile& to) {
  HostCopy result;
  // Set before the first byte moves, so it stays true when the copy ends in an error.
  result.done = true;
  constexpr size_t STEP = size_t{1} << 30;
  for (;;) {
    // Null offsets make the kernel use and advance both file positions, so copy_by_blocks can
    // carry on exactly where this loop stops.
    const ssize_t n =
        ::copy_file_range(from.descriptor(), nullptr, to.descriptor(), nullptr, STEP, 0);
    if (n > 0) {
      result.copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) return result;
    if (errno == EINTR) continue;
    if (is_disk_full(errno)) {
      result.write_error = error_of(errno);
      return result;
    }
    // Not served here (another file system, an old kernel) or an I/O error
    // that a plain read or write will place on its side.
    copy_by_blocks(from, to, result);
    return result;
  }
}

HostKind kind_of_entry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return HostKind::regular;
    case DT_DIR:
      return HostKind::directory;
    case DT_LNK:
      return HostKind::link;
    case DT_UNKNOWN:
      return HostKind::missing;
    default:
      return HostKind::other;
  }
}

class PosixDirectory : public HostDirectory {
 public:
  explicit PosixDirectory(DIR* dir) : dir_(dir) {}
  ~PosixDirectory() override { ::closedir(dir_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  HostError list(std::vector<HostDirectoryEntry>& out) override {
    if (listed_) ::rewinddir(dir_);
    listed_ = true;
    errno = 0;
    while (dirent* e = ::readdir(dir_)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") out.push_back({std::string(name), kind_of_entry(e->d_type)});
    }
    return errno == 0 ? HOST_OK : last_error();
  }

  HostStatus status(const std::string& name) override { return status_at(name, 0); }
  HostStatus link_status(const std::string& name) override {
    return status_at(name, AT_SYMLINK_NOFOLLOW);
  }

 private:
  HostStatus status_at(const std::string& name, int flags) const {
    struct stat st;
    return ::fstatat(::dirfd(dir_), name.c_str(), &st, flags) == 0 ? status_of(st) : HostStatus{};
  }

  DIR* dir_;
  bool listed_ = false;
};

class PosixFiles : public HostFiles {
 public:
  HostError open_directory(const std::string& path, std::unique_ptr<HostDirectory>& out) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    // The stream owns the descriptor from here on; statuses go through it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      const HostError e = last_error();
      ::close(fd);
      return e;
    }
    out = std::make_unique<PosixDirectory>(dir);
    return HOST_OK;
  }

  HostCopy copy_data(HostFile& from, HostFile& to) override {
    auto* source = dynamic_cast<PosixFile*>(&from);
    auto* target = dynamic_cast<PosixFile*>(&to);
    // Files of another HostFiles have no descriptor to give the kernel; the empty result tells the
    // caller that nothing was copied.
    if (source == nullptr || target == nullptr) return HostCopy{};
    return copy_descriptors(*source, *target);
  }

  HostError open(const std::string& path, HostOpenMode mode,
                 std::unique_ptr<HostFile>& out) override {
    // Child processes do not inherit the descriptor, and a terminal opened by its path does not
    // become the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= mode.access == HostAccess::read    ? O_RDONLY
             : mode.access == HostAccess::write ? O_WRONLY
                                                : O_RDWR;
    if (mode.create) flags |= O_CREAT;
    if (mode.truncate) flags |= O_TRUNC;
    // Concerns only the last part of the path: a link there makes the open fail, while links in
    // directories before it are still followed.
    if (!mode.follow_last_link) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return last_error();
    out = std::make_unique<PosixFile>(fd);
    return HOST_OK;
  }

  // Any failure gives the default HostStatus, so a dangling link looks like a missing file here;
  // link_status sees the link itself.
  HostStatus status(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? status_of(st) : HostStatus{};
  }

  HostStatus link_status(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? status_of(st) : HostStatus{};
  }

  std::string real_path(const std::string& path) override {
    // With a null buffer realpath allocates the result, which has to go back through free. It
    // fails when a part of the path does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string out(resolved);
    std::free(resolved);
    return out;
  }

  // Appends to `names` without clearing it, in the order the directory yields, which is not
  // sorted.
  HostError list(const std::string& directory, std::vector<std::string>& names) override {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return last_error();
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return HOST_OK;
  }

  // Removes a link itself, not its target.
  HostError remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? HOST_OK : last_error();
  }
  // An existing target file is replaced in one step; a move to another file system fails.
  HostError rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? HOST_OK : last_error();
  }
  HostError make_directory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? HOST_OK : last_error();
  }
  HostError remove_directory(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? HOST_OK : last_error();
  }
  HostError set_permissions(const std::string& path, uint32_t permissions) override {
    return ::chmod(path.c_str(), static_cast<mode_t>(permissions)) == 0 ? HOST_OK : last_error();
  }
  HostError space(const std::string& path, HostSpace& out) override {
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return last_error();
    // f_bavail leaves out the blocks reserved for the superuser. Blocks count in units of
    // f_frsize: 1000 blocks of 4096 are 4096000 bytes.
    out.free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    out.total_bytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    return HOST_OK;
  }
};

}  // namespace

std::shared_ptr<HostFiles> posix_files() {
  static const std::shared_ptr<HostFiles> files = std::make_shared<PosixFiles>();
  return files;
}

HostCopy HostFiles::copy_data(HostFile&, HostFile&) {
  return HostCopy{};
}

std::string HostFiles::covered_path(const std::string&) {
  return {};
}

namespace {

// A directory reached by its path on every call, for file systems that keep
// no handles (a test's fault injector wraps every call this way).
class DirectoryByPath : public HostDirectory {
 public:
  DirectoryByPath(HostFiles& files, std::string path) : files_(files), path_(std::move(path)) {
    if (!path_.ends_with('/')) path_ += '/';
  }
  HostError list(std::vector<HostDirectoryEntry>& out) override {
    std::vector<std::string> names;
    const HostError e = files_.list(path_, names);
    for (auto& name : names) out.push_back({std::move(name), HostKind::missing});
    return e;
  }
  HostStatus status(const std::string& name) override { return files_.status(path_ + name); }
  HostStatus link_status(const std::string& name) override {
    return files_.link_status(path_ + name);
  }

 private:
  HostFiles& files_;
  std::string path_;
};

}  // namespace

HostError HostFiles::open_directory(const std::string& path, std::unique_ptr<HostDirectory>& out) {
  const HostStatus st = status(path);
  if (!st.is_directory())
    return st.exists() ? std::errc::not_a_directory : std::errc::no_such_file_or_directory;
  out = std::make_unique<DirectoryByPath>(*this, path);
  return HOST_OK;
}

std::string host_error_text(HostError error) {
  return std::make_error_code(error).message();
}

// True means that the file was opened; a read error ends the loop and keeps what came before it.
// If the open fails, `out` is untouched.
bool read_host_file(HostFiles& files, const std::string& path, size_t limit, std::string& out) {
  std::unique_ptr<HostFile> file;
  if (files.open(path, HostOpenMode{}, file) != HOST_OK) return false;
  out.clear();
  char buffer[65536];
  while (out.size() < limit) {
    // Never asks past the limit: with a limit of 100000 the first read asks for 65536 bytes and
    // the second for 34464.
    HostCount got = file->read(buffer, std::min(sizeof buffer, limit - out.size()));
    out.append(buffer, got.count);
    if (got.count == 0 || got.error != HOST_OK) break;
  }
  return true;
}

HostError write_host_file(HostFiles& files, const std::string& path, const std::string& bytes) {
  std::unique_ptr<HostFile> file;
  HostOpenMode mode;
  mode.access = HostAccess::write;
  mode.create = true;
  mode.truncate = true;
  if (HostError e = files.open(path, mode, file); e != HOST_OK) return e;
  HostCount put = file->write(bytes.data(), bytes.size());
  // Closed before the result is judged, because some file systems report a failed write only on
  // close. An error of the write itself takes precedence.
  HostError closed = file->close();
  if (put.error != HOST_OK) return put.error;
  if (put.count < bytes.size()) return std::errc::no_space_on_device;
  return closed;
}

}  // namespace pc
