// Where the user's side plugs into the BIOS: the display (told when the
// screen changed and, at every wait of a program, to show it), the screen
// recorder (writes a dump when the BIOS asks) and the key source. The
// displays of pc/display implement them; the BIOS knows only these.
#pragma once

#include <memory>
#include <string>

#include "pc/bios/keyboard.h"

namespace pc {

class Video;

class Display {
 public:
  virtual ~Display() = default;
  // Cells, cursor, mode or planes changed since the last present.
  virtual void screen_changed() = 0;
  // The program waits: bring the user's view up to date.
  virtual void present(const Video& video) = 0;
  // The program that took the screen has ended: console output is ordinary
  // output again, and the user's view goes back to it.
  virtual void screen_given_back() {}
};

class NoDisplay : public Display {
 public:
  void screen_changed() override {}
  void present(const Video&) override {}
};

class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;
  virtual bool enabled() const = 0;
  // Writes the next dump; returns its path, or empty (after a message in
  // `error`, once) when it could not be written.
  virtual std::string dump(const Video& video, std::string& error) = 0;
};

// What the BIOS gets at boot: where keys come from, what shows the screen
// and what records it.
struct FrontEnd {
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Display> display;
  std::unique_ptr<ScreenRecorder> recorder;
};

}  // namespace pc
