// The VGA adapter in mode 12h: four bit planes of 64 KiB, the sequencer
// (3C4h/3C5h: map mask), the graphics controller (3CEh/3CFh: set/reset,
// enable set/reset, colour compare, data rotate and function, read map,
// mode with write modes 0 to 3 and read modes 0 and 1, colour don't care,
// bit mask), the latches, the CRT controller (3D4h/3D5h: start address,
// cursor), the attribute controller palette (3C0h) and the DAC (3C7h-3C9h),
// and the A000h window through which programs read and write the planes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "pc/machine/memory.h"

namespace pc {

class Machine;

constexpr int VGA_WIDTH = 640;
constexpr int VGA_HEIGHT = 480;
constexpr int VGA_BYTES_PER_LINE = VGA_WIDTH / 8;
constexpr uint32_t VGA_PLANE_SIZE = 0x10000;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

class Vga : public MemoryDevice {
 public:
  explicit Vga(Machine& machine);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // The A000h window answers only while the adapter is in a graphics mode.
  void enable_window(bool on);
  // What setting mode 12h does: registers to their defaults, planes cleared
  // (unless `keep_planes`).
  void reset(bool keep_planes);

  // --- the picture ---
  // The colour number (0..15) of a pixel of the displayed picture, which
  // starts at the CRTC start address.
  uint8_t pixel(int x, int y) const;
  // The colour of a colour number through the attribute palette and the DAC.
  Rgb colour(uint8_t number) const;
  uint16_t start_address() const;
  uint8_t plane_byte(int plane, uint32_t offset) const;
  // Writes one byte column of all four planes directly: `ink` pixels in
  // `foreground`, the others in `background` (what the BIOS text drawing
  // does; the registers are not touched).
  void draw_byte(uint32_t offset, uint8_t ink, uint8_t foreground, uint8_t background);
  // Interrupt 10h functions 0Ch and 0Dh: a pixel of the first page; bit 7 of
  // the colour combines it by exclusive or.
  void put_pixel(int x, int y, uint8_t colour);
  uint8_t plane_pixel(int x, int y) const;
  // Moves `count` bytes of every plane (overlapping allowed).
  void move_bytes(uint32_t to, uint32_t from, uint32_t count);
  // How many writes went into the planes: screen dumps compare it.
  uint64_t generation() const { return generation_; }

  // --- registers ---
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // MemoryDevice: the A000h window.
  uint8_t read(uint32_t address, uint8_t stored) override;
  bool write(uint32_t address, uint8_t value) override;

 private:
  uint8_t apply_function(uint8_t value, uint8_t latch) const;
  void write_planes(uint32_t offset, uint8_t value);

  Machine& machine_;
  bool window_on_ = false;
  // The four planes in one block from calloc: zero pages the host gives,
  // written only when a program draws (most never leave text mode).
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> plane_memory_;
  std::array<std::span<uint8_t>, 4> planes_;
  std::array<uint8_t, 4> latches_{};
  std::array<uint8_t, 8> sequencer_{};
  uint8_t sequencer_index_ = 0;
  std::array<uint8_t, 9> graphics_{};
  uint8_t graphics_index_ = 0;
  std::array<uint8_t, 0x19> crtc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 0x15> attribute_{};
  uint8_t attribute_index_ = 0;
  bool attribute_flip_ = false;  // false: the next 3C0h write is an index
  std::array<Rgb, 256> dac_{};   // 6-bit components
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  int dac_component_ = 0, dac_read_component_ = 0;
  uint8_t misc_output_ = 0xE3;
  uint8_t status_toggle_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace pc
