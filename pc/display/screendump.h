// Screen dumps into a host directory (QIVO_SCREEN), numbered from 0001 in
// the order they are made: the text screen as UTF-8 text with the attribute
// of every cell beside it ("0001.txt"), the graphics screen as a PNG picture
// ("0002.png").
#pragma once

#include <memory>
#include <string>

#include "pc/bios/display_port.h"
#include "pc/host/host_files.h"

namespace pc {

// The text form of the active text page: a header line, then per row the 80
// cells as text (a GB2312 character in its two columns), two blanks and the
// 80 attributes in hexadecimal.
std::string text_dump(const Video& video);
// The displayed picture of mode 12h as the bytes of a PNG file.
bool png_of(const Video& video, std::string& png, std::string& error);
// ... written to a host file.
bool write_png(const std::string& path, const Video& video, std::string& error,
               HostFiles& files = *posix_files());

class ScreenDumper : public ScreenRecorder {
 public:
  explicit ScreenDumper(std::string directory, std::shared_ptr<HostFiles> files = posix_files())
      : directory_(std::move(directory)), files_(std::move(files)) {}

  bool enabled() const override { return !directory_.empty() && !failed_; }
  // Writes the next dump; returns its path, or empty (after a message in
  // `error`, once) when it could not be written.
  std::string dump(const Video& video, std::string& error) override;
  int count() const { return count_; }

 private:
  // Dumps of an earlier run in the directory would read as this run's.
  void remove_earlier_dumps();

  std::string directory_;
  std::shared_ptr<HostFiles> files_;
  int count_ = 0;
  bool failed_ = false;
};

}  // namespace pc
