// A host file mapped into the machine's memory: every change lands in the
// file, so memory kept there survives from one run to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class MappedHostFile {
 public:
  // Maps the first `size` bytes of the file at `path`, made or grown to
  // `size` as needed; nullptr with a message in `error` when that fails.
  static std::unique_ptr<MappedHostFile> open(const std::string& path, size_t size,
                                              std::string& error);
  ~MappedHostFile();
  MappedHostFile(const MappedHostFile&) = delete;
  MappedHostFile& operator=(const MappedHostFile&) = delete;

  uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  MappedHostFile(uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint8_t* bytes_;
  size_t size_;
};

}  // namespace pc
