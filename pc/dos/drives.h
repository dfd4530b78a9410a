// Drive letters mapped to host directories, and the translation of DOS paths
// to host paths. Every host name the programs see is a valid DOS 8.3 name in
// GB2312: host names that are none get an alias derived from the name itself
// (see dos_alias), names that cannot be expressed at all (control
// characters, dot files) are not shown. A DOS path
// never leaves its drive's root: ".." stops at the root and a host link that
// points outside the root is refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/dos/dos_error.h"
#include "pc/host/host_files.h"
#include "pc/machine/config.h"

namespace pc {

// A canonical DOS path: drive letter and upper-case components.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;

  // "C:\A\B", "C:\" for the root.
  std::string text() const;
  bool is_root() const { return parts.empty(); }
  DosPath parent() const;
  DosPath child(const std::string& name) const;
};

struct DirEntry {
  std::string dos_name;   // "REPORT.TXT" (GB2312)
  std::string host_name;  // the name on the host (UTF-8)
  bool is_directory = false;
  bool is_link = false;  // a symbolic link on the host (its target decides is_directory)
};

// True for a valid DOS file name component (8.3, allowed characters, upper
// case letters only).
bool is_valid_dos_name(std::string_view name);
// True when every character of a find pattern may stand in a DOS name or is
// a wildcard or a dot (length is not checked: DOS cuts the parts).
bool is_valid_dos_pattern(std::string_view pattern);
// Upper-cases the ASCII letters of a GB2312 name, leaving double bytes alone.
std::string dos_upper(std::string_view name);

// The alias of a host name that is no DOS name: up to three bytes of its
// base, '~' and four characters of a hash of the whole host name (UTF-8
// bytes, as on the host), then the extension. `gb_text` is the name in
// GB2312. Attempt 0 is the alias; later attempts are the tie-break when two
// names of one directory would share one. "Long Name.txt" -> "LON~MEAU.TXT".
std::string dos_alias(std::string_view host_name, std::string_view gb_text, uint32_t attempt);
// The extension of an alias: the extension itself when it is a DOS one
// (three bytes at most, DOS characters), else its first two bytes and '~'
// ("bakx" -> "BA~"), which no pattern of a real extension like *.BAK matches.
std::string alias_extension(std::string_view gb_extension);

class Drives {
 public:
  // The drives' host directories are reached through `files` (the host's
  // own file system when none is given).
  explicit Drives(std::vector<DriveMapping> mappings, std::shared_ptr<HostFiles> files = nullptr);

  HostFiles& files() const { return *files_; }

  const DriveMapping* mapping(char letter) const;
  const std::vector<DriveMapping>& all() const { return mappings_; }
  char last_drive() const;

  char current_drive() const { return current_drive_; }
  bool set_current_drive(char letter);
  // The current directory of a drive, as components.
  const std::vector<std::string>& current_directory(char letter) const;
  void set_current_directory(char letter, std::vector<std::string> parts);

  // Parses a DOS path relative to the current drive and directory. Errors:
  // invalid drive, path not found (empty or malformed component).
  uint16_t canonicalize(std::string_view path, DosPath& out) const;

  struct Location {
    std::string host_path;
    bool exists = false;
    bool is_directory = false;
    std::string real_path;  // host_path with its links resolved, when it exists
  };
  // Finds the host object of a canonical path. Every directory on the way
  // must exist (else path not found); the last component may be missing, and
  // then host_path is where it would be created.
  uint16_t locate(const DosPath& path, Location& out) const;
  // The entries of a directory with their DOS names, sorted by host name;
  // `host_dir` (when given) receives the directory's host path.
  uint16_t list(const DosPath& directory, std::vector<DirEntry>& out,
                std::string* host_dir = nullptr) const;
  // The same listing without a copy: it stays as it is while the caller
  // holds it, whatever the drives list later.
  using SharedEntries = std::shared_ptr<const std::vector<DirEntry>>;
  uint16_t list_shared(const DosPath& directory, SharedEntries& out, std::string& host_dir) const;
  // Forgets the directory listings kept for speed; DOS calls this whenever it
  // changes a directory itself.
  void forget_listings() const {
    listing_cache_.clear();
    located_.clear();
  }
  // True when a host path (links resolved) lies inside the drive's root.
  bool contains(char drive, const std::string& host_path) const;
  // The DOS path of a host path, through the drive whose root holds it and is
  // shortest (as SUBST drives resolve to the drive below them).
  std::optional<DosPath> dos_path_of_host(const std::string& host_path) const;

 private:
  struct CachedListing;
  // The listing of a directory, kept while its times stay; valid until the
  // next call.
  // `real_dir`, when the caller knows it, is the directory with its links
  // resolved (else it is resolved when the drive hides directories).
  const CachedListing& listing_of(const std::string& host_dir, const DriveMapping& drive,
                                  const std::string* real_dir = nullptr) const;
  std::vector<DirEntry> read_entries(const std::string& host_dir, const DriveMapping& drive,
                                     const std::string* real_dir) const;
  SharedEntries shared_entries(const std::string& host_dir, const DriveMapping& drive,
                               const std::string* real_dir) const {
    return std::make_shared<const std::vector<DirEntry>>(read_entries(host_dir, drive, real_dir));
  }
  bool inside_root(const std::string& host_path, const DriveMapping& drive) const;
  // The same for a path already resolved; false for the empty one.
  bool inside_root_real(const std::string& real, const DriveMapping& drive) const;
  bool is_hidden(const std::string& host_path, const DriveMapping& drive) const;
  // The same for a path already resolved (no links in it).
  bool is_hidden_real(const std::string& real, const DriveMapping& drive) const;
  // The DOS name of a host name that is its own DOS name (in either case),
  // found without listing the directory; empty for every other name.
  std::string plain_dos_name(const std::string& host_dir, const std::string& name) const;
  // The alias of a host name that can be no DOS name, given out without
  // listing its directory; empty for every other name.
  std::string alias_without_listing(const std::string& host_dir, const std::string& name,
                                    const DriveMapping& drive) const;

  std::shared_ptr<HostFiles> files_;
  std::vector<DriveMapping> mappings_;
  std::map<char, std::string> real_roots_;
  char current_drive_ = 'C';
  std::map<char, std::vector<std::string>> current_dirs_;
  // Directories listed lately, by drive and host path, for as long as their
  // modification time stays.
  struct CachedListing {
    HostTime modified;
    HostTime changed;
    SharedEntries entries;
    // Index into entries; the keys are the entries' own names.
    mutable std::unordered_map<std::string_view, size_t> by_dos_name;
    // The entry of a DOS name, or none.
    const DirEntry* find(const std::string& dos_name) const;
  };
  // Directories found lately, by drive and DOS path, and the object each
  // was: a path that still leads to that same directory needs no walk from
  // the root again (it was inside the drive, and is).
  struct LocatedDirectory {
    std::string host;
    std::string real;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  static constexpr size_t LOCATED_CACHE_SIZE = 64;
  mutable std::unordered_map<std::string, LocatedDirectory> located_;
  void remember_directory(const std::string& key, const std::string& host, const std::string& real,
                          const HostStatus& status) const;
  mutable CachedListing uncached_;  // a directory whose times cannot be had
  static constexpr size_t LISTING_CACHE_SIZE = 32;
  mutable std::map<std::string, CachedListing> listing_cache_;
  // Every alias given out in this run, by drive and host directory.
  struct DirectoryAliases {
    std::unordered_map<std::string, std::string> alias_of;  // host name -> alias
    std::unordered_map<std::string, std::string> owner_of;  // alias -> host name
  };
  mutable std::unordered_map<std::string, DirectoryAliases> aliases_;
};

}  // namespace pc
