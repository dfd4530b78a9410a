// The PC speaker: timer channel 2 (ports 42h and 43h) and the gate bits of
// port 61h. Nothing sounds; every tone is recorded with its frequency and
// how long it lasted in machine time, for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class Machine;

struct Tone {
  int frequency_hz = 0;
  uint64_t start_ms = 0;
  uint64_t duration_ms = 0;
};

class Speaker {
 public:
  explicit Speaker(Machine& machine);

  // The BIOS bell (teletype of character 7).
  void bell();
  // Tones that have ended, oldest first; a tone still sounding is not here.
  const std::vector<Tone>& tones() const { return tones_; }
  bool sounding() const { return sounding_; }

 private:
  void write_control(uint8_t value);
  void write_counter(uint8_t value);
  void write_gate(uint8_t value);
  void start(int frequency_hz);
  void stop();
  int frequency() const;

  Machine& machine_;
  uint16_t divisor_ = 0;
  bool low_byte_next_ = true;
  uint8_t port61_ = 0;
  bool sounding_ = false;
  Tone current_{};
  std::vector<Tone> tones_;
};

}  // namespace pc
