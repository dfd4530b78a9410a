/*
 * Maps a host file into memory as a shared mapping, so stores to it change the file, until the
 * destructor unmaps it.
 */
#include "pc/host/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

std::unique_ptr<MappedHostFile> MappedHostFile::open(const std::string& path, size_t size,
                                                     std::string& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  struct stat st {};
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
  // The file only grows: 100 bytes become 512 when 512 are asked for, while a longer file keeps
  // its length.
  if (ok && static_cast<size_t>(st.st_size) < size)
    ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  void* p = ok ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // close may overwrite errno, so it is saved first; the mapping outlives the descriptor.
  const int failure = errno;
  if (fd >= 0) ::close(fd);
  if (p == MAP_FAILED) {
    error = std::strerror(failure);
    return nullptr;
  }
  return std::unique_ptr<MappedHostFile>(new MappedHostFile(static_cast<uint8_t*>(p), size));
}

MappedHostFile::~MappedHostFile() {
  ::munmap(bytes_, size_);
}

}  // namespace pc
