// A host directory of the process's own under the host's temporary directory,
// removed with everything in it when the object goes: the scratch drive of a
// machine that the host side of qivo boots for a moment (the exports).
#pragma once

#include <string>

namespace pc {

class TemporaryDirectory {
 public:
  // Makes "<TMPDIR or /tmp>/<prefix>XXXXXX"; path() is empty when that failed.
  explicit TemporaryDirectory(const std::string& prefix);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace pc
