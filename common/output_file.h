// A file written beside its final name and renamed over it in one step when
// whole, so a failure or a stop never costs the old file (nor a source that
// has the same name): the way every writer of a user's file commits.
//
//   qivo::OutputFile out(dos, "OUT.TXT");
//   if (!out.create()) ...;            // OUT.$$$ beside it
//   out.stream().write(...);
//   if (!out.commit()) ...;            // OUT.$$$ renamed over OUT.TXT
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace qivo {

class OutputFile {
 public:
  // The work file is the final name with `work_extension` (after the last
  // '.' of the file name proper); when that is the final name itself, the
  // extension's last letter becomes '1'.
  OutputFile(pc::Dos& dos, std::string final_name, std::string_view work_extension = "$$$");
  // Removes the work file when it was never committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the work file for reading and writing; false when it cannot be
  // created, or when the final name is a read-only file (as DOS refuses to
  // create over one) unless `replace_read_only`.
  bool create(bool replace_read_only = false);
  pc::Stream& stream() { return *stream_; }
  // Closes the work file and renames it over the final name; false when any
  // write failed or the rename did not happen (the work file is removed
  // and the old file stays as it was).
  bool commit();
  void discard();
  const std::string& name() const { return final_name_; }
  const std::string& work_name() const { return work_name_; }

 private:
  pc::Dos& dos_;
  std::string final_name_;
  std::string work_name_;
  std::unique_ptr<pc::Stream> stream_;
};

}  // namespace qivo
