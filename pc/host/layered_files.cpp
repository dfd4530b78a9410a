#include "pc/host/layered_files.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pc {
namespace {

// Names the user never sees: dot names are hidden from DOS anyway, these two
// prefixes keep ours apart from anything else a user keeps there.
constexpr std::string_view MARKER_PREFIX = ".qivo-deleted.";
constexpr std::string_view COPY_PREFIX = ".qivo-copy.";
constexpr size_t COPY_BLOCK = 64 * 1024;
constexpr uint32_t OWNER_WRITE = 0200;

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Copies one host file onto a new one beside `target` and renames it over,
// keeping the modification time and adding the owner's write permission.
HostError copy_file(HostFiles& files, const std::string& source, const std::string& target,
                    bool with_content) {
  std::unique_ptr<HostFile> in;
  if (HostError e = files.open(source, HostOpenMode{}, in); e != HOST_OK) return e;
  HostStatus st;
  if (HostError e = in->status(st); e != HOST_OK) return e;
  const std::string temporary =
      parent_of(target) + "/" + std::string(COPY_PREFIX) + name_of(target);
  std::unique_ptr<HostFile> out;
  HostOpenMode mode;
  mode.access = HostAccess::write;
  mode.create = true;
  mode.truncate = true;
  if (HostError e = files.open(temporary, mode, out); e != HOST_OK) return e;
  HostError failed = HOST_OK;
  if (with_content) {
    const HostCopy copied = files.copy_data(*in, *out);
    if (copied.done) {
      failed = copied.read_error != HOST_OK ? copied.read_error : copied.write_error;
      if (failed == HOST_OK && copied.copied != st.size) failed = std::errc::no_space_on_device;
    } else {
      std::vector<char> block(COPY_BLOCK);
      for (;;) {
        const HostCount got = in->read(block.data(), block.size());
        if (got.error != HOST_OK) failed = got.error;
        if (got.count == 0 || failed != HOST_OK) break;
        const HostCount put = out->write(block.data(), got.count);
        if (put.error != HOST_OK) failed = put.error;
        if (failed == HOST_OK && put.count < got.count) failed = std::errc::no_space_on_device;
        if (failed != HOST_OK) break;
      }
    }
  }
  if (failed == HOST_OK) failed = out->set_permissions((st.permissions & 07777) | OWNER_WRITE);
  if (failed == HOST_OK && with_content) failed = out->set_modified(st.modified.seconds);
  if (HostError closed = out->close(); failed == HOST_OK) failed = closed;
  if (failed == HOST_OK) failed = files.rename(temporary, target);
  if (failed != HOST_OK) files.remove(temporary);
  return failed;
}

}  // namespace

LayeredFiles::LayeredFiles(std::shared_ptr<HostFiles> below, std::string user_root,
                           std::string shipped_root)
    : below_(std::move(below)),
      user_root_(without_trailing_slashes(std::move(user_root))),
      shipped_root_(without_trailing_slashes(std::move(shipped_root))) {
  real_shipped_root_ = below_->real_path(shipped_root_);
  if (real_shipped_root_.empty()) real_shipped_root_ = shipped_root_;
}

bool LayeredFiles::relative_of(const std::string& path, std::string& relative) const {
  if (path.compare(0, user_root_.size(), user_root_) != 0) return false;
  if (path.size() == user_root_.size()) {
    relative.clear();
    return true;
  }
  if (path[user_root_.size()] != '/') return false;
  relative = without_trailing_slashes(path.substr(user_root_.size()));
  if (relative == "/") relative.clear();
  return true;
}

std::string LayeredFiles::marker_path(const std::string& relative) const {
  return user_path(parent_of(relative)) + "/" + std::string(MARKER_PREFIX) + name_of(relative);
}

bool LayeredFiles::is_hidden_by_marker(const std::string& relative) {
  return !relative.empty() && below_->link_status(marker_path(relative)).exists();
}

void LayeredFiles::drop_marker(const std::string& relative) {
  if (is_hidden_by_marker(relative)) below_->remove(marker_path(relative));
}

HostStatus LayeredFiles::visible_shipped(const std::string& relative, bool follow_links) {
  if (is_hidden_by_marker(relative)) return HostStatus{};
  const std::string path = shipped_path(relative);
  HostStatus st = follow_links ? below_->status(path) : below_->link_status(path);
  if (st.exists()) {
    st.permissions |= OWNER_WRITE;
    st.shipped = true;
  }
  return st;
}

HostError LayeredFiles::make_user_parents(const std::string& relative) {
  // The user's root first, with whatever is missing above it
  // (~/.local/share on a new account).
  if (!below_->status(user_root_).is_directory()) {
    for (size_t slash = user_root_.find('/', 1);; slash = user_root_.find('/', slash + 1)) {
      const std::string level =
          slash == std::string::npos ? user_root_ : user_root_.substr(0, slash);
      if (!below_->status(level).is_directory()) {
        HostError e = below_->make_directory(level);
        if (e != HOST_OK && e != std::errc::file_exists) return e;
      }
      if (slash == std::string::npos) break;
    }
  }
  // Then the directories of the drive on the way, where only the shipped
  // tree has them so far.
  const std::string parent = parent_of(relative);
  for (size_t slash = parent.find('/', 1);; slash = parent.find('/', slash + 1)) {
    const std::string level = slash == std::string::npos ? parent : parent.substr(0, slash);
    if (level.empty()) break;
    const HostStatus mine = below_->status(user_path(level));
    if (!mine.is_directory()) {
      if (mine.exists()) return std::errc::not_a_directory;
      if (!visible_shipped(level, true).is_directory()) return std::errc::no_such_file_or_directory;
      HostError e = below_->make_directory(user_path(level));
      if (e != HOST_OK && e != std::errc::file_exists) return e;
    }
    if (slash == std::string::npos) break;
  }
  return HOST_OK;
}

HostError LayeredFiles::copy_up(const std::string& relative, bool with_content) {
  if (HostError e = make_user_parents(relative); e != HOST_OK) return e;
  return copy_file(*below_, shipped_path(relative), user_path(relative), with_content);
}

std::string LayeredFiles::to_user_root(const std::string& real,
                                       const std::string& real_root) const {
  if (real == real_root) return user_root_;
  if (real.size() > real_root.size() && real.compare(0, real_root.size(), real_root) == 0 &&
      real[real_root.size()] == '/')
    return user_root_ + real.substr(real_root.size());
  return real;
}

HostError LayeredFiles::open(const std::string& path, HostOpenMode mode,
                             std::unique_ptr<HostFile>& out) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->open(path, mode, out);
  const std::string mine = user_path(relative);
  if (below_->link_status(mine).exists()) return below_->open(mine, mode, out);
  const HostStatus shipped = visible_shipped(relative, true);
  const bool writes = mode.access != HostAccess::read || mode.truncate || mode.create;
  if (!writes && shipped.exists()) return below_->open(shipped_path(relative), mode, out);
  if (shipped.is_directory()) return std::errc::is_a_directory;
  if (shipped.exists()) {
    if (HostError e = copy_up(relative, !mode.truncate); e != HOST_OK) return e;
  } else if (mode.create) {
    if (HostError e = make_user_parents(relative); e != HOST_OK) return e;
  }
  HostError opened = below_->open(mine, mode, out);
  if (opened == HOST_OK) drop_marker(relative);
  return opened;
}

HostStatus LayeredFiles::status(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->status(path);
  HostStatus mine = below_->status(user_path(relative));
  return mine.exists() ? mine : visible_shipped(relative, true);
}

HostStatus LayeredFiles::link_status(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->link_status(path);
  HostStatus mine = below_->link_status(user_path(relative));
  return mine.exists() ? mine : visible_shipped(relative, false);
}

std::string LayeredFiles::real_path(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->real_path(path);
  const std::string mine = user_path(relative);
  if (below_->link_status(mine).exists()) {
    std::string real_root = below_->real_path(user_root_);
    return to_user_root(below_->real_path(mine), real_root.empty() ? user_root_ : real_root);
  }
  if (!visible_shipped(relative, false).exists()) return "";
  const std::string real = below_->real_path(shipped_path(relative));
  return real.empty() ? "" : to_user_root(real, real_shipped_root_);
}

HostError LayeredFiles::list(const std::string& directory, std::vector<std::string>& names) {
  std::string relative;
  if (!relative_of(directory, relative)) return below_->list(directory, names);
  names.clear();
  const HostStatus mine = below_->status(user_path(relative));
  std::vector<std::string> own;
  HostError own_error = HOST_OK;
  if (mine.exists()) {
    own_error = below_->list(user_path(relative), own);
    if (own_error != HOST_OK) return own_error;
  }
  const HostStatus shipped = visible_shipped(relative, true);
  std::vector<std::string> below_names;
  if (shipped.is_directory()) {
    if (HostError e = below_->list(shipped_path(relative), below_names); e != HOST_OK) return e;
  } else if (!mine.exists()) {
    return shipped.exists() ? std::errc::not_a_directory : std::errc::no_such_file_or_directory;
  }
  std::unordered_set<std::string> taken, deleted;
  for (std::string& name : own) {
    if (name.starts_with(MARKER_PREFIX)) {
      deleted.insert(name.substr(MARKER_PREFIX.size()));
      continue;
    }
    taken.insert(name);
    names.push_back(std::move(name));
  }
  for (std::string& name : below_names) {
    if (!taken.count(name) && !deleted.count(name)) names.push_back(std::move(name));
  }
  return HOST_OK;
}

HostError LayeredFiles::remove(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->remove(path);
  if (relative.empty()) return std::errc::permission_denied;
  const std::string mine = user_path(relative);
  // The user's copy goes; a shipped file below it shows again.
  if (below_->link_status(mine).exists()) return below_->remove(mine);
  const HostStatus shipped = visible_shipped(relative, false);
  if (!shipped.exists()) return std::errc::no_such_file_or_directory;
  if (shipped.is_directory()) return std::errc::is_a_directory;
  if (HostError e = make_user_parents(relative); e != HOST_OK) return e;
  return write_host_file(*below_, marker_path(relative),
                         "The shipped file " + name_of(relative) +
                             " is deleted for this user; delete this file to have it back.\n");
}

HostError LayeredFiles::rename(const std::string& from, const std::string& to) {
  std::string from_relative, to_relative;
  const bool from_layered = relative_of(from, from_relative);
  const bool to_layered = relative_of(to, to_relative);
  if (!from_layered && !to_layered) return below_->rename(from, to);
  const std::string target = to_layered ? user_path(to_relative) : to;
  if (to_layered) {
    if (to_relative.empty()) return std::errc::permission_denied;
    if (HostError e = make_user_parents(to_relative); e != HOST_OK) return e;
  }
  HostError renamed = HOST_OK;
  if (!from_layered) {
    renamed = below_->rename(from, target);
  } else if (from_relative.empty()) {
    return std::errc::permission_denied;
  } else if (const std::string mine = user_path(from_relative);
             below_->link_status(mine).exists()) {
    // A directory of the user's that the shipped tree has too cannot move
    // whole: its shipped part stays where it is.
    if (below_->status(mine).is_directory() && visible_shipped(from_relative, true).exists())
      return std::errc::permission_denied;
    renamed = below_->rename(mine, target);
  } else {
    const HostStatus shipped = visible_shipped(from_relative, false);
    if (!shipped.exists()) return std::errc::no_such_file_or_directory;
    if (shipped.is_directory()) return std::errc::permission_denied;
    renamed = copy_file(*below_, shipped_path(from_relative), target, true);
    if (renamed == HOST_OK) renamed = remove(from);
  }
  if (renamed == HOST_OK && to_layered) drop_marker(to_relative);
  return renamed;
}

HostError LayeredFiles::make_directory(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->make_directory(path);
  if (status(path).exists()) return std::errc::file_exists;
  if (HostError e = make_user_parents(relative); e != HOST_OK) return e;
  return below_->make_directory(user_path(relative));
}

HostError LayeredFiles::remove_directory(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->remove_directory(path);
  if (relative.empty() || visible_shipped(relative, true).is_directory())
    return std::errc::permission_denied;
  return below_->remove_directory(user_path(relative));
}

HostError LayeredFiles::set_permissions(const std::string& path, uint32_t permissions) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->set_permissions(path, permissions);
  const std::string mine = user_path(relative);
  if (!below_->link_status(mine).exists()) {
    const HostStatus shipped = visible_shipped(relative, true);
    if (!shipped.exists()) return std::errc::no_such_file_or_directory;
    // A shipped directory stays as it is for the user; its files are what
    // they change.
    if (shipped.is_directory()) return HOST_OK;
    if (HostError e = copy_up(relative, true); e != HOST_OK) return e;
  }
  return below_->set_permissions(mine, permissions);
}

HostError LayeredFiles::space(const std::string& path, HostSpace& out) {
  std::string relative;
  if (!relative_of(path, relative)) return below_->space(path, out);
  // The user's files go where the user's directory is, or will be.
  for (std::string level = user_path(relative); !level.empty(); level = parent_of(level)) {
    if (below_->space(level, out) == HOST_OK) return HOST_OK;
  }
  return below_->space("/", out);
}

std::string LayeredFiles::covered_path(const std::string& path) {
  std::string relative;
  if (!relative_of(path, relative) || relative.empty()) return below_->covered_path(path);
  if (!below_->link_status(user_path(relative)).exists() && !is_hidden_by_marker(relative))
    return "";
  const std::string shipped = shipped_path(relative);
  return below_->link_status(shipped).exists() ? shipped : "";
}

}  // namespace pc
