// The program drive of an installed suite: the user's own directory on top
// of the shipped program directory, which is never written. Every path
// under the user's directory (the drive's root) is the union of the two:
//
// - reads get the user's copy when there is one, else the shipped file;
// - every write, create, rename and delete happens in the user's directory;
//   a shipped file opened for writing (or given new permissions) is copied
//   up first, whole, under its own name;
// - listings are the union, the user's name winning;
// - deleting the user's copy uncovers the shipped file again; deleting a
//   shipped file the user has no copy of hides it from the user (a hidden
//   marker file in the user's directory) until a file of that name is made.
//
// A shipped file shows as writable (its write covers it with the user's
// copy), whatever the shipped tree's own permissions, and says so in
// `HostStatus::shipped`. Shipped directories cannot be removed or renamed.
// The user's directory and its parents are made at the first write.
// Paths outside the user's directory go to the file system below unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/host/host_files.h"

namespace pc {

class LayeredFiles : public HostFiles {
 public:
  // Both directories absolute; `user_root` need not exist yet.
  LayeredFiles(std::shared_ptr<HostFiles> below, std::string user_root, std::string shipped_root);

  const std::string& user_root() const { return user_root_; }
  const std::string& shipped_root() const { return shipped_root_; }

  // HostFiles
  HostError open(const std::string& path, HostOpenMode mode,
                 std::unique_ptr<HostFile>& out) override;
  HostStatus status(const std::string& path) override;
  HostStatus link_status(const std::string& path) override;
  std::string real_path(const std::string& path) override;
  HostError list(const std::string& directory, std::vector<std::string>& names) override;
  HostError remove(const std::string& path) override;
  HostError rename(const std::string& from, const std::string& to) override;
  HostError make_directory(const std::string& path) override;
  HostError remove_directory(const std::string& path) override;
  HostError set_permissions(const std::string& path, uint32_t permissions) override;
  HostError space(const std::string& path, HostSpace& out) override;
  HostCopy copy_data(HostFile& from, HostFile& to) override { return below_->copy_data(from, to); }
  std::string covered_path(const std::string& path) override;

 private:
  // The part of `path` below the user's root ("" for the root, "/A/B.TXT"),
  // false for a path outside it.
  bool relative_of(const std::string& path, std::string& relative) const;
  std::string user_path(const std::string& relative) const { return user_root_ + relative; }
  std::string shipped_path(const std::string& relative) const { return shipped_root_ + relative; }
  // The hidden marker that hides a deleted shipped file from the user.
  std::string marker_path(const std::string& relative) const;
  bool is_hidden_by_marker(const std::string& relative);
  void drop_marker(const std::string& relative);
  // The shipped object at `relative` that the user sees (no copy of the
  // user's, not deleted); kind missing otherwise.
  HostStatus visible_shipped(const std::string& relative, bool follow_links);
  // Makes the user's directory of `relative`'s parent, and each one above
  // it that is missing.
  HostError make_user_parents(const std::string& relative);
  // Copies a shipped file into the user's directory under its own name,
  // through a hidden file beside it and a rename, so the copy is whole.
  HostError copy_up(const std::string& relative, bool with_content);
  // Host paths of the user's directory with every link resolved mapped back
  // onto the user's root, so that paths stay inside the drive.
  std::string to_user_root(const std::string& real, const std::string& real_root) const;

  std::shared_ptr<HostFiles> below_;
  std::string user_root_;
  std::string shipped_root_;
  std::string real_shipped_root_;
};

}  // namespace pc
