/*
 * Keeps the 16-colour graphics memory as four bit planes, where one bit from each plane makes a
 * pixel's colour number. A program reaches them through the memory window, where read() fills the
 * latches and write() combines them with the value as the graphics and sequencer registers say.
 * The drawing methods change the planes directly and ignore those registers. To show a pixel,
 * pixel() gives its number and colour() takes that through the attribute palette and the DAC.
 * generation_ goes up whenever the planes or a register that affects the picture may have changed.
 */
#include "pc/bios/vga.h"

#include <new>

#include <algorithm>

#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint32_t WINDOW_FIRST = uint32_t{VGA_SEGMENT} << 4;
constexpr uint32_t WINDOW_LAST = WINDOW_FIRST + 0xFFFF;

// Graphics controller registers.
constexpr int SET_RESET = 0;
constexpr int ENABLE_SET_RESET = 1;
constexpr int COLOUR_COMPARE = 2;
constexpr int DATA_ROTATE = 3;
constexpr int READ_MAP = 4;
constexpr int MODE = 5;
constexpr int MISC = 6;
constexpr int COLOUR_DONT_CARE = 7;
constexpr int BIT_MASK = 8;
// Sequencer and CRT controller registers.
constexpr int MAP_MASK = 2;
constexpr int MEMORY_MODE = 4;
constexpr int START_HIGH = 0x0C;
constexpr int START_LOW = 0x0D;

// The attribute palette of the 16-colour modes: colour numbers to DAC entries.
constexpr std::array<uint8_t, 16> DEFAULT_PALETTE = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The first 64 DAC entries of the 16-colour modes hold the EGA colours: bits
// 0-2 are the blue, green and red of two thirds, bits 3-5 those of a third.
Rgb ega_colour(int index) {
  // Entry 14h has bits 2 and 4 set: red gets 42 and green 21, which makes brown.
  auto component = [index](int high_bit, int low_bit) {
    return static_cast<uint8_t>(((index >> high_bit) & 1) * 42 + ((index >> low_bit) & 1) * 21);
  };
  return Rgb{component(2, 5), component(1, 4), component(0, 3)};
}

uint8_t rotate_right(uint8_t value, int count) {
  count &= 7;
  if (count == 0) return value;
  // The bits pushed out on the right come back on the left: 81h by 1 gives C0h.
  return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

uint8_t six_to_eight_bits(uint8_t v) {
  // 63 maps to exactly 255, and 42 to 170; a plain shift by two would stop at 252.
  return static_cast<uint8_t>((v & 0x3F) * 255 / 63);
}

}  // namespace

Vga::Vga(Machine& machine)
    : machine_(machine),
      plane_memory_(static_cast<uint8_t*>(std::calloc(4 * size_t{VGA_PLANE_SIZE}, 1))) {
  if (!plane_memory_) throw std::bad_alloc();
  for (size_t p = 0; p < planes_.size(); ++p)
    planes_[p] = std::span<uint8_t>(plane_memory_.get() + p * VGA_PLANE_SIZE, VGA_PLANE_SIZE);
  for (int i = 0; i < 64; ++i) dac_[static_cast<size_t>(i)] = ega_colour(i);
  reset(true);  // the planes are zero already
  machine_.add_port(
      0x3C0, 0x3CF, [this](uint16_t port) { return in(port); },
      [this](uint16_t port, uint8_t value) { out(port, value); });
  machine_.add_port(
      0x3D4, 0x3D5, [this](uint16_t port) { return in(port); },
      [this](uint16_t port, uint8_t value) { out(port, value); });
  machine_.add_port(
      0x3DA, 0x3DA, [this](uint16_t port) { return in(port); },
      [this](uint16_t port, uint8_t value) { out(port, value); });
}

Vga::~Vga() {
  // The memory map holds a pointer to this object while the window is on, so it must be taken out
  // first.
  enable_window(false);
}

void Vga::enable_window(bool on) {
  if (on == window_on_) return;
  window_on_ = on;
  if (on)
    machine_.memory().map_device(WINDOW_FIRST, WINDOW_LAST, this);
  else
    machine_.memory().unmap_device(this);
}

// Leaves write mode 0 with all planes and all bits enabled and no rotation or function, so a plain
// byte write lands unchanged in each plane. Only the first 64 DAC entries are set again.
void Vga::reset(bool keep_planes) {
  sequencer_.fill(0);
  sequencer_[MAP_MASK] = 0x0F;
  sequencer_[MEMORY_MODE] = 0x06;
  graphics_.fill(0);
  graphics_[MISC] = 0x05;
  graphics_[COLOUR_DONT_CARE] = 0x0F;
  graphics_[BIT_MASK] = 0xFF;
  crtc_.fill(0);
  for (size_t i = 0; i < DEFAULT_PALETTE.size(); ++i) attribute_[i] = DEFAULT_PALETTE[i];
  attribute_[0x10] = 0x01;  // graphics
  attribute_[0x12] = 0x0F;  // all planes shown
  attribute_flip_ = false;
  for (int i = 0; i < 64; ++i) dac_[static_cast<size_t>(i)] = ega_colour(i);
  latches_.fill(0);
  if (!keep_planes) {
    for (auto& plane : planes_) std::fill(plane.begin(), plane.end(), 0);
  }
  ++generation_;
}

uint16_t Vga::start_address() const {
  return static_cast<uint16_t>((crtc_[START_HIGH] << 8) | crtc_[START_LOW]);
}

uint8_t Vga::plane_byte(int plane, uint32_t offset) const {
  // Offsets past the end wrap, so a start address near the end of a plane continues at its
  // beginning.
  return planes_[static_cast<size_t>(plane & 3)][offset % VGA_PLANE_SIZE];
}

uint8_t Vga::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= VGA_WIDTH || y >= VGA_HEIGHT) return 0;
  // The start address scrolls the view: it is the plane offset of the top left byte. Within a byte
  // the leftmost pixel is the highest bit, so x = 10 is bit 20h of the line's second byte.
  uint32_t offset = start_address() + static_cast<uint32_t>(y * VGA_BYTES_PER_LINE + x / 8);
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  uint8_t number = 0;
  for (int p = 0; p < 4; ++p) {
    if (plane_byte(p, offset) & bit) number = static_cast<uint8_t>(number | (1 << p));
  }
  // Planes switched off in attribute register 12h keep their data but count as 0 in the colour.
  return static_cast<uint8_t>(number & attribute_[0x12]);
}

// Coordinates count from offset 0 of the planes, not from the start address, so after scrolling
// the pixel may show elsewhere.
void Vga::put_pixel(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= VGA_WIDTH || y >= VGA_HEIGHT) return;
  uint32_t offset = static_cast<uint32_t>(y * VGA_BYTES_PER_LINE + x / 8);
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  for (size_t p = 0; p < 4; ++p) {
    uint8_t& byte = planes_[p][offset];
    bool on = (colour >> p) & 1;
    // Bit 7 asks for exclusive-or: colour 85h flips planes 0 and 2 and leaves the others, and
    // drawing it a second time restores the pixel.
    if (colour & 0x80) {
      if (on) byte = static_cast<uint8_t>(byte ^ bit);
    } else {
      byte = static_cast<uint8_t>(on ? (byte | bit) : (byte & ~bit));
    }
  }
  ++generation_;
}

// Reads back what put_pixel() stored: unlike pixel(), it applies neither the start address nor the
// plane enable bits.
uint8_t Vga::plane_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= VGA_WIDTH || y >= VGA_HEIGHT) return 0;
  uint32_t offset = static_cast<uint32_t>(y * VGA_BYTES_PER_LINE + x / 8);
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  uint8_t number = 0;
  for (int p = 0; p < 4; ++p) {
    if (plane_byte(p, offset) & bit) number = static_cast<uint8_t>(number | (1 << p));
  }
  return number;
}

Rgb Vga::colour(uint8_t number) const {
  uint8_t entry = static_cast<uint8_t>(attribute_[number & 0x0F] & 0x3F);
  // The colour select register supplies the two high bits of the DAC index.
  entry = static_cast<uint8_t>(entry | ((attribute_[0x14] & 0x0C) << 4));
  // The DAC keeps six bits a component, as programs write them; they are widened only here.
  Rgb six = dac_[entry];
  return Rgb{six_to_eight_bits(six.r), six_to_eight_bits(six.g), six_to_eight_bits(six.b)};
}

// Replaces eight pixels at once, set bits of ink in the foreground and clear ones in the
// background. Ink F0h with foreground 1 and background 2 stores F0h in plane 0, 0Fh in plane 1 and
// 0 in the rest.
void Vga::draw_byte(uint32_t offset, uint8_t ink, uint8_t foreground, uint8_t background) {
  for (int p = 0; p < 4; ++p) {
    uint8_t value = 0;
    if (foreground & (1 << p)) value = static_cast<uint8_t>(value | ink);
    if (background & (1 << p)) value = static_cast<uint8_t>(value | static_cast<uint8_t>(~ink));
    planes_[static_cast<size_t>(p)][offset % VGA_PLANE_SIZE] = value;
  }
  ++generation_;
}

void Vga::move_bytes(uint32_t to, uint32_t from, uint32_t count) {
  if (to >= VGA_PLANE_SIZE || from >= VGA_PLANE_SIZE) return;
  // The count is cut so that neither range runs past the end of a plane; a move does not wrap.
  count = std::min({count, VGA_PLANE_SIZE - to, VGA_PLANE_SIZE - from});
  for (auto& plane : planes_) {
    auto source = plane.begin() + from;
    // The ranges may overlap, as in scrolling. Moving down in memory copies from the front and
    // moving up from the back, so that no source byte is overwritten before it is copied.
    if (to < from)
      std::copy(source, source + count, plane.begin() + to);
    else
      std::copy_backward(source, source + count, plane.begin() + to + count);
  }
  ++generation_;
}

uint8_t Vga::apply_function(uint8_t value, uint8_t latch) const {
  // Bits 3 and 4 choose how the value meets the latch; the low three bits of the same register are
  // the rotation.
  switch ((graphics_[DATA_ROTATE] >> 3) & 3) {
    case 1:
      return static_cast<uint8_t>(value & latch);
    case 2:
      return static_cast<uint8_t>(value | latch);
    case 3:
      return static_cast<uint8_t>(value ^ latch);
    default:
      return value;
  }
}

// The latches hold the bytes of the last window read, not necessarily those at this offset.
// Programs therefore read an address before a masked write to it, or the masked-out bits would
// come from elsewhere.
void Vga::write_planes(uint32_t offset, uint8_t value) {
  const uint8_t mode = graphics_[MODE] & 3;
  const uint8_t bit_mask = graphics_[BIT_MASK];
  const uint8_t rotated = rotate_right(value, graphics_[DATA_ROTATE] & 7);
  for (int p = 0; p < 4; ++p) {
    // A plane outside the map mask keeps its byte, whatever the write mode.
    if (!(sequencer_[MAP_MASK] & (1 << p))) continue;
    const size_t plane = static_cast<size_t>(p);
    const uint8_t latch = latches_[plane];
    const uint8_t set_reset = (graphics_[SET_RESET] & (1 << p)) ? 0xFF : 0x00;
    uint8_t result = latch;
    switch (mode) {
      case 0: {
        uint8_t source = (graphics_[ENABLE_SET_RESET] & (1 << p)) ? set_reset : rotated;
        uint8_t f = apply_function(source, latch);
        // Bits outside the mask come from the latch: latch 0Fh, source FFh and mask 80h give 8Fh.
        result = static_cast<uint8_t>((f & bit_mask) | (latch & ~bit_mask));
        break;
      }
      case 1:
        // The program's value is ignored, so one read and one write copy a byte of all four
        // planes.
        result = latch;
        break;
      case 2: {
        // Here the value is a colour number, not a pattern: 5 fills planes 0 and 2 with ones and
        // the others with zeros, and the bit mask picks the pixels.
        uint8_t source = (value & (1 << p)) ? 0xFF : 0x00;
        uint8_t f = apply_function(source, latch);
        result = static_cast<uint8_t>((f & bit_mask) | (latch & ~bit_mask));
        break;
      }
      case 3: {
        // The value is a pixel pattern that narrows the bit mask, and the colour comes from
        // set/reset in every plane, without regard to its enable register.
        uint8_t mask = static_cast<uint8_t>(rotated & bit_mask);
        uint8_t f = apply_function(set_reset, latch);
        result = static_cast<uint8_t>((f & mask) | (latch & ~mask));
        break;
      }
      default:
        break;
    }
    planes_[plane][offset] = result;
  }
  ++generation_;
}

uint8_t Vga::read(uint32_t address, uint8_t) {
  uint32_t offset = address - WINDOW_FIRST;
  // Every read loads all four latches, though the program gets a single byte; later writes depend
  // on this.
  for (size_t p = 0; p < 4; ++p) latches_[p] = planes_[p][offset];
  if (!(graphics_[MODE] & 0x08)) return latches_[graphics_[READ_MAP] & 3];
  // Read mode 1: a set bit where all cared-for planes match the compare colour.
  uint8_t result = 0xFF;
  for (size_t p = 0; p < 4; ++p) {
    // A plane left out cannot clear a bit, so with no plane cared for the result is FFh. With all
    // four cared for and compare colour 5, just the pixels of colour 5 give a 1.
    if (!(graphics_[COLOUR_DONT_CARE] & (1 << p))) continue;
    uint8_t want = (graphics_[COLOUR_COMPARE] & (1 << p)) ? 0xFF : 0x00;
    result = static_cast<uint8_t>(result & ~(latches_[p] ^ want));
  }
  return result;
}

bool Vga::write(uint32_t address, uint8_t value) {
  write_planes(address - WINDOW_FIRST, value);
  return false;
}

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case 0x3C1:
      return attribute_[attribute_index_ % attribute_.size()];
    case 0x3C4:
      return sequencer_index_;
    case 0x3C5:
      // An index too large wraps on reading, while out() drops such a write.
      return sequencer_[sequencer_index_ % sequencer_.size()];
    case 0x3C7:
      return dac_component_ == 0 ? 0x00 : 0x03;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9: {
      // Reads step through red, green and blue and then to the next entry. Their index and
      // component are separate from those of writes, so the two sequences can be mixed.
      Rgb& c = dac_[dac_read_index_];
      uint8_t v = dac_read_component_ == 0 ? c.r : dac_read_component_ == 1 ? c.g : c.b;
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      return v;
    }
    case 0x3CC:
      return misc_output_;
    case 0x3CE:
      return graphics_index_;
    case 0x3CF:
      return graphics_[graphics_index_ % graphics_.size()];
    case 0x3D4:
      return crtc_index_;
    case 0x3D5:
      return crtc_[crtc_index_ % crtc_.size()];
    // Reading this port also makes the next write to 3C0h an index, which is how programs get a
    // known start for the pair.
    case 0x3DA:
      // Programs wait for the retrace: let it come and go with every read.
      attribute_flip_ = false;
      // Bits 0 and 3 change together, so a loop waiting for either level of one ends within two
      // reads.
      status_toggle_ ^= 0x09;
      return status_toggle_;
    default:
      return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      // Writes to 3C0h alternate between index and value: 12h and then 0Fh shows all planes. The
      // turn changes even when the index is out of range, or the following pairs would be read the
      // wrong way round.
      if (!attribute_flip_) {
        attribute_index_ = static_cast<uint8_t>(value & 0x1F);
      } else if (attribute_index_ < attribute_.size()) {
        attribute_[attribute_index_] = value;
        ++generation_;
      }
      attribute_flip_ = !attribute_flip_;
      return;
    case 0x3C2:
      misc_output_ = value;
      return;
    case 0x3C4:
      sequencer_index_ = value;
      return;
    case 0x3C5:
      if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value;
      return;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      return;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      return;
    case 0x3C9: {
      Rgb& c = dac_[dac_write_index_];
      // Each component counts at once, before its triple is complete; bits 6 and 7 are dropped.
      uint8_t v = static_cast<uint8_t>(value & 0x3F);
      (dac_component_ == 0 ? c.r : dac_component_ == 1 ? c.g : c.b) = v;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;
      }
      ++generation_;
      return;
    }
    case 0x3CE:
      graphics_index_ = value;
      return;
    case 0x3CF:
      // These registers steer only the program's access to the window, not the picture, so
      // generation_ stays as it is.
      if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
      return;
    case 0x3D4:
      crtc_index_ = value;
      return;
    case 0x3D5:
      if (crtc_index_ < crtc_.size()) {
        crtc_[crtc_index_] = value;
        // Of the CRT controller registers, only the start address changes which bytes pixel()
        // reads.
        if (crtc_index_ == START_HIGH || crtc_index_ == START_LOW) ++generation_;
      }
      return;
    default:
      return;
  }
}

}  // namespace pc
