// A host file system that fails on purpose, for tests: a full disk after so
// many bytes, a read-only disk, short reads, I/O errors from a given byte on.
// It passes everything else to the file system below it, so a machine on it
// works as usual until a fault is set. Every fault applies to the host paths
// that begin with its `prefix` (empty: every path) and lasts until clear().
//
//   tm.host_faults().disk_full_after(1000, tm.host_dir('C'));
//   tm.host_faults().read_errors_from(512, tm.host_dir('C') + "/BIG.DAT");
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/host_files.h"

namespace pc {

class FaultyFiles : public HostFiles {
 public:
  explicit FaultyFiles(std::shared_ptr<HostFiles> below = posix_files());

  // The disk takes `bytes` more bytes in all (counted over every file under
  // the prefix, freed space not given back); the write that crosses the
  // limit is short, the ones after it fail with no_space_on_device.
  // Rewriting bytes a file already holds takes no room, as on a real disk.
  void disk_full_after(uint64_t bytes, std::string prefix = "");
  // Anything that would change the disk fails with read_only_file_system:
  // opening to write, creating, removing, renaming, directories, permissions.
  void read_only(std::string prefix = "");
  // Each read gives at most `bytes` bytes (at least 1).
  void short_reads(size_t bytes, std::string prefix = "");
  // Reading at or beyond this offset of a file fails with io_error.
  void read_errors_from(uint64_t offset, std::string prefix = "");
  // Writing at or beyond this offset of a file fails with io_error (the
  // bytes before it are written).
  void write_errors_from(uint64_t offset, std::string prefix = "");
  // Opening a file fails with this error.
  void open_fails(HostError error, std::string prefix = "");
  // Closing a file opened for writing fails with io_error (the data stays).
  void close_fails(std::string prefix = "");
  void clear();

  // What the files below have taken so far under disk_full_after.
  uint64_t bytes_written() const { return written_; }

  // HostFiles
  HostError open(const std::string& path, HostOpenMode mode,
                 std::unique_ptr<HostFile>& out) override;
  HostStatus status(const std::string& path) override { return below_->status(path); }
  HostStatus link_status(const std::string& path) override { return below_->link_status(path); }
  std::string real_path(const std::string& path) override { return below_->real_path(path); }
  HostError list(const std::string& directory, std::vector<std::string>& names) override;
  HostError remove(const std::string& path) override;
  HostError rename(const std::string& from, const std::string& to) override;
  HostError make_directory(const std::string& path) override;
  HostError remove_directory(const std::string& path) override;
  HostError set_permissions(const std::string& path, uint32_t permissions) override;
  HostError space(const std::string& path, HostSpace& out) override;
  // The copy goes to the file system below only where no fault applies to
  // either file; otherwise it is left to the caller's reads and writes, which
  // meet every fault as they always have.
  HostCopy copy_data(HostFile& from, HostFile& to) override;
  std::string covered_path(const std::string& path) override { return below_->covered_path(path); }

  // The faults a file opened at `path` sees; used by the files it opens.
  struct Faults {
    std::optional<uint64_t> disk_left;  // bytes the disk still takes
    bool read_only = false;
    size_t short_reads = 0;
    std::optional<uint64_t> read_errors_from;
    std::optional<uint64_t> write_errors_from;
    std::optional<HostError> open_fails;
    bool close_fails = false;
  };
  Faults faults_for(const std::string& path) const;
  bool any_fault_for(const std::string& path) const;
  // Takes up to `wanted` bytes of the disk budget of `path`; all of them
  // when no full disk is set there.
  uint64_t take_disk_space(const std::string& path, uint64_t wanted);

 private:
  struct Rule {
    std::string prefix;
    Faults faults;
  };
  static bool applies(const Rule& rule, const std::string& path);
  HostError refuse_change(const std::string& path) const;

  std::shared_ptr<HostFiles> below_;
  std::vector<Rule> rules_;
  uint64_t written_ = 0;
};

}  // namespace pc
