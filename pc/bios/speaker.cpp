/*
 * Turns port writes into a list of finished tones. The divisor arrives in two bytes through port
 * 42h, and the gate bits of port 61h start and stop a tone at the frequency it gives. A tone under
 * way is held in current_ and joins tones_ only when stop() has measured its length.
 */
#include "pc/bios/speaker.h"

#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr int TIMER_HZ = 1193182;
constexpr uint8_t GATE_BITS = 0x03;  // timer 2 gate and speaker data
constexpr int BELL_HZ = 896;
constexpr uint64_t BELL_MS = 250;

}  // namespace

Speaker::Speaker(Machine& machine) : machine_(machine) {
  machine_.add_port(
      0x42, 0x43, [](uint16_t) -> uint8_t { return 0; },
      [this](uint16_t port, uint8_t value) {
        if (port == 0x43)
          write_control(value);
        else
          write_counter(value);
      });
  machine_.add_port(
      0x61, 0x61,
      [this](uint16_t) {
        // Bit 4 is the refresh toggle that delay loops watch.
        port61_ ^= 0x10;
        return port61_;
      },
      [this](uint16_t, uint8_t value) { write_gate(value); });
}

int Speaker::frequency() const {
  // A divisor of 0 counts as 65536, the lowest tone: 1193182 / 65536 gives 18 Hz. It also keeps
  // the division from failing before a program has set a divisor.
  uint32_t divisor = divisor_ == 0 ? 0x10000u : divisor_;
  return static_cast<int>(TIMER_HZ / divisor);
}

void Speaker::write_control(uint8_t value) {
  if ((value >> 6) != 2) return;  // only channel 2 drives the speaker
  low_byte_next_ = true;
}

void Speaker::write_counter(uint8_t value) {
  if (low_byte_next_) {
    divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
  } else {
    // The pitch is judged only once the high byte is in, so a half-written divisor makes no tone
    // of its own. Bytes A9h and 04h make 04A9h, or 1193, which is 1000 Hz.
    divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
    // A new divisor while sounding is a new tone.
    if (sounding_ && frequency() != current_.frequency_hz) {
      stop();
      start(frequency());
    }
  }
  low_byte_next_ = !low_byte_next_;
}

void Speaker::write_gate(uint8_t value) {
  bool on = (value & GATE_BITS) == GATE_BITS;
  // Bit 4 keeps its own value, so a program's write does not disturb the toggle seen by reads.
  port61_ = static_cast<uint8_t>((port61_ & 0x10) | (value & ~0x10));
  if (on && !sounding_) start(frequency());
  if (!on && sounding_) stop();
}

void Speaker::start(int frequency_hz) {
  sounding_ = true;
  current_ = Tone{frequency_hz, machine_.clock().now_ms(), 0};
}

void Speaker::stop() {
  sounding_ = false;
  current_.duration_ms = machine_.clock().now_ms() - current_.start_ms;
  tones_.push_back(current_);
}

void Speaker::bell() {
  // The bell is recorded at once with its full length and without moving the clock. A tone it cuts
  // short starts again only at a later gate write with both bits set.
  if (sounding_) stop();
  tones_.push_back(Tone{BELL_HZ, machine_.clock().now_ms(), BELL_MS});
}

}  // namespace pc
