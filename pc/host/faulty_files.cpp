#include "pc/host/faulty_files.h"

#include <algorithm>
#include <cstdint>

namespace pc {
namespace {

// A file of the file system below, with the faults of its path. It keeps its
// own idea of the position, so offset faults need no help from below.
class FaultyFile : public HostFile {
 public:
  FaultyFile(FaultyFiles& owner, std::string path, std::unique_ptr<HostFile> below, bool writing)
      : owner_(owner), path_(std::move(path)), below_(std::move(below)), writing_(writing) {}

  HostCount read(void* buffer, size_t size) override {
    FaultyFiles::Faults f = owner_.faults_for(path_);
    // Zero means that no limit is set.
    if (f.short_reads) size = std::min(size, f.short_reads);
    if (f.read_errors_from) {
      // A read that starts before the faulty offset is cut short and succeeds; the error comes
      // with the next one. With the fault at 10 and the position at 8, a read of 5 asks for 2
      // bytes, and the following read fails.
      if (position_ >= *f.read_errors_from) return HostCount{0, std::errc::io_error};
      size = static_cast<size_t>(std::min<uint64_t>(size, *f.read_errors_from - position_));
    }
    HostCount got = below_->read(buffer, size);
    position_ += got.count;
    return got;
  }

  HostCount write(const void* data, size_t size) override {
    if (HostError e = owner_.before_change(path_); e != HOST_OK) return HostCount{0, e};
    FaultyFiles::Faults f = owner_.faults_for(path_);
    if (f.read_only) return HostCount{0, std::errc::read_only_file_system};
    HostError stop = HOST_OK;
    if (f.write_errors_from) {
      if (position_ >= *f.write_errors_from) return HostCount{0, std::errc::io_error};
      if (position_ + size > *f.write_errors_from) {
        size = static_cast<size_t>(*f.write_errors_from - position_);
        stop = std::errc::io_error;
      }
    }
    // Bytes the file already holds are rewritten in place: only what grows
    // the file takes room on the disk.
    const uint64_t in_place = bytes_inside_file(size);
    const uint64_t granted = in_place + owner_.take_disk_space(path_, size - in_place);
    if (granted < size) {
      size = static_cast<size_t>(granted);
      stop = std::errc::no_space_on_device;
    }
    HostCount put = below_->write(data, size);
    position_ += put.count;
    if (put.error == HOST_OK) put.error = stop;
    return put;
  }

  // Counts how many of the next `size` bytes from the current position overlap existing content.
  // When the status cannot be had it returns 0, so the whole write is charged as growth.
  uint64_t bytes_inside_file(size_t size) {
    HostStatus here;
    if (below_->status(here) != HOST_OK || here.size <= position_) return 0;
    return std::min<uint64_t>(size, here.size - position_);
  }

  HostError seek(int64_t offset, HostSeek from, uint64_t& position) override {
    HostError e = below_->seek(offset, from, position);
    if (e == HOST_OK) position_ = position;
    return e;
  }
  HostError truncate(uint64_t size) override {
    if (HostError e = owner_.before_change(path_); e != HOST_OK) return e;
    if (owner_.faults_for(path_).read_only) return std::errc::read_only_file_system;
    return below_->truncate(size);
  }
  HostError status(HostStatus& out) override { return below_->status(out); }
  HostError set_permissions(uint32_t permissions) override {
    if (HostError e = owner_.before_change(path_); e != HOST_OK) return e;
    if (owner_.faults_for(path_).read_only) return std::errc::read_only_file_system;
    return below_->set_permissions(permissions);
  }
  HostError set_modified(int64_t seconds) override {
    if (HostError e = owner_.before_change(path_); e != HOST_OK) return e;
    if (owner_.faults_for(path_).read_only) return std::errc::read_only_file_system;
    return below_->set_modified(seconds);
  }
  // A copy the file system below made between two such files.
  static HostCopy copy_below(FaultyFile& from, FaultyFile& to, HostFiles& below) {
    const HostCopy result = below.copy_data(*from.below_, *to.below_);
    if (result.done) {
      from.position_ += result.copied;
      to.position_ += result.copied;
    }
    return result;
  }
  const std::string& path() const { return path_; }

  HostError close() override {
    if (writing_) {
      // After a stop the file is let go of as a killed process lets go.
      if (const HostError stop = owner_.before_change(path_); stop != HOST_OK) {
        below_->close();
        return stop;
      }
    }
    HostError e = below_->close();
    if (e == HOST_OK && writing_ && owner_.faults_for(path_).close_fails)
      return std::errc::io_error;
    return e;
  }

 private:
  FaultyFiles& owner_;
  std::string path_;
  std::unique_ptr<HostFile> below_;
  bool writing_;
  uint64_t position_ = 0;
};

}  // namespace

FaultyFiles::FaultyFiles(std::shared_ptr<HostFiles> below) : below_(std::move(below)) {}

// The budget covers the matching paths together, not each file, and shrinks as their writes grow
// files.
void FaultyFiles::disk_full_after(uint64_t bytes, std::string prefix) {
  Faults f;
  f.disk_left = bytes;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::read_only(std::string prefix) {
  Faults f;
  f.read_only = true;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::short_reads(size_t bytes, std::string prefix) {
  Faults f;
  // At least 1, because 0 stands for no limit in the merged faults.
  f.short_reads = std::max<size_t>(bytes, 1);
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::read_errors_from(uint64_t offset, std::string prefix) {
  Faults f;
  f.read_errors_from = offset;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::write_errors_from(uint64_t offset, std::string prefix) {
  Faults f;
  f.write_errors_from = offset;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::open_fails(HostError error, std::string prefix) {
  Faults f;
  f.open_fails = error;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::close_fails(std::string prefix) {
  Faults f;
  f.close_fails = true;
  rules_.push_back(Rule{std::move(prefix), f});
}

void FaultyFiles::stop_at_change(uint64_t n, std::string prefix) {
  counting_ = true;
  stop_prefix_ = std::move(prefix);
  stop_at_ = n;
  changes_ = 0;
  stopped_ = false;
}

void FaultyFiles::clear() {
  rules_.clear();
  counting_ = false;
  stop_prefix_.clear();
  stop_at_ = 0;
  changes_ = 0;
  stopped_ = false;
}

HostError FaultyFiles::before_change(const std::string& path) {
  if (!counting_) return HOST_OK;
  if (stopped_) return std::errc::io_error;
  if (path.compare(0, stop_prefix_.size(), stop_prefix_) != 0) return HOST_OK;
  ++changes_;
  if (changes_ != stop_at_) return HOST_OK;
  stopped_ = true;
  return std::errc::io_error;
}

// A plain text comparison that knows no directory boundaries: "/a" also matches "/ab", and an
// empty prefix matches every path.
bool FaultyFiles::applies(const Rule& rule, const std::string& path) {
  return path.compare(0, rule.prefix.size(), rule.prefix) == 0;
}

// Merges the matching rules: the smallest disk budget and read limit win, the yes-or-no faults add
// up, and for the offsets and the open error the rule added last wins. The result is a copy, so
// changing it spends no budget.
FaultyFiles::Faults FaultyFiles::faults_for(const std::string& path) const {
  Faults all;
  for (const Rule& rule : rules_) {
    if (!applies(rule, path)) continue;
    const Faults& f = rule.faults;
    if (f.disk_left)
      all.disk_left = all.disk_left ? std::min(*all.disk_left, *f.disk_left) : *f.disk_left;
    all.read_only = all.read_only || f.read_only;
    if (f.short_reads)
      all.short_reads = all.short_reads ? std::min(all.short_reads, f.short_reads) : f.short_reads;
    if (f.read_errors_from) all.read_errors_from = f.read_errors_from;
    if (f.write_errors_from) all.write_errors_from = f.write_errors_from;
    if (f.open_fails) all.open_fails = f.open_fails;
    all.close_fails = all.close_fails || f.close_fails;
  }
  return all;
}

// Grants as much of `wanted` as the tightest matching budget allows, then charges that amount to
// each matching budget. With 100 and 30 left, a request for 50 gets 30 and leaves 70 and 0.
// Finding the minimum before subtracting keeps the budgets from wrapping below zero.
uint64_t FaultyFiles::take_disk_space(const std::string& path, uint64_t wanted) {
  uint64_t granted = wanted;
  for (const Rule& rule : rules_) {
    if (applies(rule, path) && rule.faults.disk_left)
      granted = std::min(granted, *rule.faults.disk_left);
  }
  for (Rule& rule : rules_) {
    if (applies(rule, path) && rule.faults.disk_left) *rule.faults.disk_left -= granted;
  }
  // Counted even when no budget applies, so the total covers unlimited paths too.
  written_ += granted;
  return granted;
}

// A disk budget that has reached zero still counts as a fault, because its presence is tested and
// not its value.
bool FaultyFiles::any_fault_for(const std::string& path) const {
  const Faults f = faults_for(path);
  return f.disk_left || f.read_only || f.short_reads || f.read_errors_from || f.write_errors_from ||
         f.open_fails || f.close_fails;
}

HostCopy FaultyFiles::copy_data(HostFile& from, HostFile& to) {
  auto* source = dynamic_cast<FaultyFile*>(&from);
  auto* target = dynamic_cast<FaultyFile*>(&to);
  if (source == nullptr || target == nullptr) return HostCopy{};
  if (any_fault_for(source->path()) || any_fault_for(target->path())) return HostCopy{};
  // Counted changes are the caller's writes, one stop point each.
  if (counting_) return HostCopy{};
  const uint64_t room_inside = target->bytes_inside_file(SIZE_MAX);
  const HostCopy copy = FaultyFile::copy_below(*source, *target, *below_);
  // Counted as writes count: only what grew the file.
  written_ += copy.copied - std::min(copy.copied, room_inside);
  return copy;
}

HostError FaultyFiles::refuse_change(const std::string& path) const {
  return faults_for(path).read_only ? std::errc::read_only_file_system : HOST_OK;
}

HostError FaultyFiles::open(const std::string& path, HostOpenMode mode,
                            std::unique_ptr<HostFile>& out) {
  Faults f = faults_for(path);
  if (f.open_fails) return *f.open_fails;
  const bool writing = mode.access != HostAccess::read || mode.create || mode.truncate;
  if (writing && f.read_only) return std::errc::read_only_file_system;
  if (mode.create || mode.truncate) {
    if (HostError e = before_change(path); e != HOST_OK) return e;
  }
  std::unique_ptr<HostFile> below;
  if (HostError e = below_->open(path, mode, below); e != HOST_OK) return e;
  out = std::make_unique<FaultyFile>(*this, path, std::move(below), writing);
  return HOST_OK;
}

HostError FaultyFiles::list(const std::string& directory, std::vector<std::string>& names) {
  // Directory listings share the fault for opening files; the other faults do not affect them.
  if (auto e = faults_for(directory).open_fails) return *e;
  return below_->list(directory, names);
}

HostError FaultyFiles::remove(const std::string& path) {
  if (HostError e = refuse_change(path); e != HOST_OK) return e;
  if (HostError e = before_change(path); e != HOST_OK) return e;
  return below_->remove(path);
}

HostError FaultyFiles::rename(const std::string& from, const std::string& to) {
  if (HostError e = refuse_change(from); e != HOST_OK) return e;
  if (HostError e = refuse_change(to); e != HOST_OK) return e;
  if (HostError e = before_change(to); e != HOST_OK) return e;
  return below_->rename(from, to);
}

HostError FaultyFiles::make_directory(const std::string& path) {
  if (HostError e = refuse_change(path); e != HOST_OK) return e;
  if (HostError e = before_change(path); e != HOST_OK) return e;
  return below_->make_directory(path);
}

HostError FaultyFiles::remove_directory(const std::string& path) {
  if (HostError e = refuse_change(path); e != HOST_OK) return e;
  if (HostError e = before_change(path); e != HOST_OK) return e;
  return below_->remove_directory(path);
}

HostError FaultyFiles::set_permissions(const std::string& path, uint32_t permissions) {
  if (HostError e = refuse_change(path); e != HOST_OK) return e;
  if (HostError e = before_change(path); e != HOST_OK) return e;
  return below_->set_permissions(path, permissions);
}

HostError FaultyFiles::space(const std::string& path, HostSpace& out) {
  HostError e = below_->space(path, out);
  if (e != HOST_OK) return e;
  // Reports the smaller of the real free space and the remaining budget, so the figure agrees with
  // the point where writes start to fail.
  if (auto left = faults_for(path).disk_left) out.free_bytes = std::min(out.free_bytes, *left);
  return HOST_OK;
}

}  // namespace pc
