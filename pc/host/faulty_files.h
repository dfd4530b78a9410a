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
  // Stops the disk dead at the n-th call (from 1) from now on that would
  // change the file system under the prefix: creating or emptying a file,
  // a write, truncating, closing a file opened to write, removing,
  // renaming, directories, permissions and times, a host copy. That call
  // and every later change fail with io_error and change nothing, so the
  // files stay as a kill at that call would leave them, whatever the
  // program does next (it meets the failures, cleans up in vain and ends;
  // a throw could land in a destructor). A file opened to write is still
  // closed, with whatever reached it. With n = 0 it only counts, so
  // `changes()` after a whole run is the number of its stop points.
  void stop_at_change(uint64_t n, std::string prefix = "");
  // Calls that changed (or would have changed) the file system under the
  // prefix of stop_at_change since it was set.
  uint64_t changes() const { return changes_; }
  bool stopped() const { return stopped_; }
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
  // Before each call that changes `path`: HOST_OK to go on, io_error from
  // the stop point on.
  HostError before_change(const std::string& path);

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
  // stop_at_change: counting while `counting_`, stopping at `stop_at_`.
  bool counting_ = false;
  std::string stop_prefix_;
  uint64_t stop_at_ = 0;
  uint64_t changes_ = 0;
  bool stopped_ = false;
};

}  // namespace pc
