/*
 * Decodes stroke bytes into a vector point list, and the UCDOS and WPS nibble streams into curve
 * command bytes. PointListWriter and CommandWriter keep output within the caller's span and
 * remember when it ran out; each result pairs the amount written with a completeness flag. That
 * flag drops for full output, and for strokes also when the input is cut short, while the two
 * curve decoders take a cut-off command as the end of the glyph. UCDOS commands need a running
 * current point because many are relative; WPS arguments are copied unchanged.
 */
#include "font/outline/decoders.h"

namespace font {
namespace {

// A value of `bits` bits whose top bit is the sign and the rest the magnitude.
int sign_magnitude(unsigned value, int bits) {
  // With 4 bits, 0xB gives -3 and 0x8 gives 0, as a lone sign bit has no magnitude.
  unsigned magnitude = value & ((1u << (bits - 1)) - 1);
  return (value >> (bits - 1)) & 1 ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

// Writes a vector point list, one contour at a time, never past its span
// (the last word is kept for the end mark).
class PointListWriter {
 public:
  explicit PointListWriter(std::span<uint16_t> out) : out_(out) {}

  void start(uint8_t x, uint8_t y) {
    close();
    // Needs the count word and the first point together, so no contour is opened without room for
    // a point.
    if (!room(2)) return;
    count_at_ = pos_++;
    points_ = 0;
    open_ = true;
    point(x, y);
  }

  void point(uint8_t x, uint8_t y) {
    // Strokes may draw before any start, so a contour is opened here too when none is.
    if (!open_) {
      if (!room(2)) return;
      count_at_ = pos_++;
      points_ = 0;
      open_ = true;
    }
    if (!room(1)) return;
    out_[pos_++] = static_cast<uint16_t>(y << 8 | x);
    ++points_;
  }

  DecodeResult finish(bool input_complete) {
    close();
    // room() keeps pos_ inside a non-empty span, so the mark has its word. An empty span gets no
    // mark and reports 0 words.
    if (!out_.empty()) out_[pos_ < out_.size() ? pos_++ : out_.size() - 1] = 0;
    return DecodeResult{pos_, input_complete && !full_};
  }

 private:
  bool room(std::size_t words) {
    // One word always stays free for the end mark.
    if (pos_ + words < out_.size()) return true;
    full_ = true;
    return false;
  }

  void close() {
    if (!open_) return;
    out_[count_at_] = static_cast<uint16_t>(points_);
    open_ = false;
  }

  std::span<uint16_t> out_;
  std::size_t pos_ = 0;
  std::size_t count_at_ = 0;
  int points_ = 0;
  bool open_ = false;
  bool full_ = false;
};

// Reads nibbles of a byte sequence, low or high half of each byte first.
class NibbleReader {
 public:
  NibbleReader(std::span<const uint8_t> data, bool low_first)
      : data_(data), low_first_(low_first) {}

  // next() does no bounds check, so callers ask here first for all the nibbles they are about to
  // read.
  bool has(std::size_t nibbles) const { return pos_ + nibbles <= 2 * data_.size(); }

  unsigned next() {
    uint8_t byte = data_[pos_ / 2];
    bool first_half = pos_ % 2 == 0;
    ++pos_;
    // From byte 0x4A, low-first order gives A then 4, and next_byte() makes 0xA4 of them;
    // high-first order gives 0x4A back.
    bool low = low_first_ ? first_half : !first_half;
    return low ? byte & 0x0F : byte >> 4;
  }

  // A byte made of two nibbles, the first the high half.
  uint8_t next_byte() {
    // The high half is read in its own statement because C++ doesn't fix the order in which the
    // two operands of | are evaluated.
    unsigned high = next();
    return static_cast<uint8_t>(high << 4 | next());
  }

  // `count` nibbles as one number, the first the most significant.
  unsigned next_bits(int count) {
    unsigned v = 0;
    for (int i = 0; i < count; ++i) v = v << 4 | next();
    return v;
  }

 private:
  std::span<const uint8_t> data_;
  bool low_first_;
  std::size_t pos_ = 0;
};

class CommandWriter {
 public:
  explicit CommandWriter(std::span<uint8_t> out) : out_(out) {}

  bool put(std::initializer_list<uint8_t> bytes) {
    // The bytes go in together or not at all, so a command passed in one call is never left half
    // written.
    if (pos_ + bytes.size() > out_.size()) {
      full_ = true;
      return false;
    }
    for (uint8_t b : bytes) out_[pos_++] = b;
    return true;
  }

  bool full() const { return full_; }
  std::size_t written() const { return pos_; }

 private:
  std::span<uint8_t> out_;
  std::size_t pos_ = 0;
  bool full_ = false;
};

uint8_t byte_of(int v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// The UCDOS nibble commands, each turned into one command with absolute
// coordinates while the current point follows.
class UcdosDecoder {
 public:
  UcdosDecoder(std::span<const uint8_t> data, std::span<uint8_t> out)
      : in_(data, true), out_(out) {}

  DecodeResult run() {
    while (in_.has(1) && !out_.full()) {
      // command() returns false only when its arguments are missing, which counts as a normal end.
      if (!command(in_.next())) return DecodeResult{out_.written(), true};
    }
    return DecodeResult{out_.written(), !out_.full()};
  }

 private:
  // Argument nibbles per opcode, checked before anything is read. They must match what command()
  // consumes: 14 takes three 6-bit pairs of three nibbles each, hence 9.
  static constexpr int ARGUMENT_NIBBLES[16] = {4, 2, 2, 4, 8, 12, 8, 3, 3, 2, 3, 4, 6, 6, 9, 4};

  // A relative point of `bits`-bit sign-and-magnitude pairs.
  void relative(int bits, int& x, int& y) {
    if (bits == 4) {
      x += sign_magnitude(in_.next(), 4);
      y += sign_magnitude(in_.next(), 4);
      return;
    }
    // Three nibbles hold two 6-bit values, x in the upper half: 0x8C5 splits into 0x23 and 0x05,
    // which is -3 and +5.
    unsigned v = in_.next_bits(3);
    x += sign_magnitude(v >> 6, 6);
    y += sign_magnitude(v & 0x3F, 6);
  }

  bool command(unsigned op) {
    if (!in_.has(static_cast<std::size_t>(ARGUMENT_NIBBLES[op]))) return false;
    switch (op) {
      case 0:
      case 3:
        x_ = in_.next_byte();
        y_ = in_.next_byte();
        out_.put({static_cast<uint8_t>(op), byte_of(x_), byte_of(y_)});
        break;
      case 1:
        x_ = in_.next_byte();
        out_.put({CURVE_HORIZONTAL, byte_of(x_)});
        break;
      case 2:
        y_ = in_.next_byte();
        out_.put({CURVE_VERTICAL, byte_of(y_)});
        break;
      case 4:
      case 6: {
        uint8_t a = in_.next_byte(), b = in_.next_byte(), c = in_.next_byte(), d = in_.next_byte();
        out_.put({static_cast<uint8_t>(op), a, b, c, d});
        // Opcode 6 leaves the current point as it was, so relative commands after it still count
        // from the earlier position.
        if (op == 4) x_ = c, y_ = d;
        break;
      }
      case 5: {
        uint8_t p[6];
        for (uint8_t& b : p) b = in_.next_byte();
        out_.put({CURVE_CUBIC, p[0], p[1], p[2], p[3], p[4], p[5]});
        x_ = p[4], y_ = p[5];
        break;
      }
      case 7:
        x_ += sign_magnitude(in_.next(), 4);
        y_ = in_.next_byte();
        out_.put({CURVE_LINE, byte_of(x_), byte_of(y_)});
        break;
      case 8:
        x_ = in_.next_byte();
        y_ += sign_magnitude(in_.next(), 4);
        out_.put({CURVE_LINE, byte_of(x_), byte_of(y_)});
        break;
      case 9:
      case 10:
        relative(op == 9 ? 4 : 6, x_, y_);
        out_.put({CURVE_LINE, byte_of(x_), byte_of(y_)});
        break;
      case 11:
      case 12: {
        int bits = op == 11 ? 4 : 6;
        // Each point is relative to the one before it, not to the curve's start: from (10,10),
        // offsets (2,3) and (4,-1) give the control point (12,13) and the end (16,12).
        int x1 = x_, y1 = y_;
        relative(bits, x1, y1);
        int x2 = x1, y2 = y1;
        relative(bits, x2, y2);
        out_.put({CURVE_QUADRATIC, byte_of(x1), byte_of(y1), byte_of(x2), byte_of(y2)});
        x_ = x2, y_ = y2;
        break;
      }
      case 13:
      case 14: {
        int bits = op == 13 ? 4 : 6;
        int x1 = x_, y1 = y_;
        relative(bits, x1, y1);
        int x2 = x1, y2 = y1;
        relative(bits, x2, y2);
        int x3 = x2, y3 = y2;
        relative(bits, x3, y3);
        out_.put({CURVE_CUBIC, byte_of(x1), byte_of(y1), byte_of(x2), byte_of(y2), byte_of(x3),
                  byte_of(y3)});
        x_ = x3, y_ = y3;
        break;
      }
      default:
        // Opcode 15 writes nothing, but its four nibbles must be consumed or the next opcode would
        // be read from among them.
        for (int i = 0; i < 4; ++i) in_.next();
        break;
    }
    // Wraps the position as byte_of() wrapped the written bytes, so both agree: 2 moved by -5
    // becomes 253.
    x_ &= 0xFF;
    y_ &= 0xFF;
    return true;
  }

  NibbleReader in_;
  CommandWriter out_;
  int x_ = 0;
  int y_ = 0;
};

// WPS opcodes: how many argument bytes follow each, and the command byte
// written before them (none for 7 and 8, whose arguments are commands).
constexpr int WPS_ARGUMENTS[16] = {2, 1, 1, 2, 4, 6, 4, 2, 5, 5, 5, 5, 5, 5, 5, 5};
constexpr int WPS_NO_COMMAND = -1;

int wps_command_byte(unsigned op) {
  if (op <= 6) return static_cast<int>(op);
  if (op == 7 || op == 8) return WPS_NO_COMMAND;
  return op == 9 ? CURVE_COMPONENT_254 : CURVE_COMPONENT_255;
}

}  // namespace

DecodeResult decode_vector_strokes(std::span<const uint8_t> strokes, std::span<uint16_t> points) {
  PointListWriter out(points);
  int x = 0, y = 0;
  std::size_t i = 0;
  auto add = [&](int dx, int dy) {
    // Positions wrap within a byte, the size the packed point has for each coordinate.
    x = (x + dx) & 0xFF;
    y = (y + dy) & 0xFF;
    out.point(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
  };
  bool complete = true;
  while (i < strokes.size()) {
    uint8_t b = strokes[i++];
    if (b < 0x80) {
      // Below 0x40 the low six bits count the following bytes, each a signed x and y nibble pair.
      // From 0x40 the low four bits count them and bits 4 and 5 give one sign pair for the whole
      // run.
      std::size_t n = b < 0x40 ? b & 0x3F : b & 0x0F;
      if (i + n > strokes.size()) {
        // A run cut off by the end still gives the points that are there, but the result is marked
        // incomplete.
        n = strokes.size() - i;
        complete = false;
      }
      for (std::size_t k = 0; k < n; ++k) {
        uint8_t c = strokes[i++];
        if (b < 0x40) {
          add(sign_magnitude(c >> 4, 4), sign_magnitude(c & 0x0F, 4));
        } else {
          int ux = c >> 4, uy = c & 0x0F;
          // For 0x52, n is 2 and the quadrant 1, so x goes negative and y positive: a following
          // 0x34 moves by (-3,+4).
          int quadrant = (b >> 4) & 3;
          add(quadrant == 0 || quadrant == 3 ? ux : -ux, quadrant <= 1 ? uy : -uy);
        }
      }
      continue;
    }
    int kind = (b >> 4) & 3;
    // Only 0xA0 to 0xBF need two more bytes, a full dx and dy; the other forms from 0x80 on need
    // one.
    std::size_t need = b >= 0xC0 || kind < 2 ? 1 : 2;
    if (i + need > strokes.size()) {
      complete = false;
      break;
    }
    if (b >= 0xC0) {
      uint8_t c = strokes[i++];
      // A start holds two absolute 7-bit coordinates across two bytes: 0xC5 0x90 gives x = 5 × 2 +
      // 1 = 11 and y = 16.
      x = ((b & 0x3F) << 1) | (c >> 7);
      y = c & 0x7F;
      out.start(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
    } else if (kind == 0) {
      add(sign_magnitude(b & 0x0F, 4), sign_magnitude(strokes[i++], 8));
    } else if (kind == 1) {
      add(sign_magnitude(strokes[i++], 8), sign_magnitude(b & 0x0F, 4));
    } else {
      // Both bytes are read before i moves, since two increments inside one call's arguments would
      // have no fixed order.
      int dx = sign_magnitude(strokes[i], 8);
      int dy = sign_magnitude(strokes[i + 1], 8);
      i += 2;
      add(dx, dy);
    }
  }
  return out.finish(complete);
}

DecodeResult decode_ucdos_curve(std::span<const uint8_t> data, std::span<uint8_t> commands) {
  return UcdosDecoder(data, commands).run();
}

DecodeResult decode_wps_curve(std::span<const uint8_t> data, std::span<uint8_t> commands) {
  NibbleReader in(data, false);
  CommandWriter out(commands);
  while (in.has(1)) {
    unsigned op = in.next();
    int arguments = WPS_ARGUMENTS[op];
    // The table counts bytes, and each is two nibbles here.
    if (!in.has(2 * static_cast<std::size_t>(arguments))) break;
    int command = wps_command_byte(op);
    if (command != WPS_NO_COMMAND && !out.put({static_cast<uint8_t>(command)})) break;
    bool ok = true;
    // Arguments go out one at a time, so full output may end inside a command;
    // interpret_curve_commands stops at such a remainder.
    for (int k = 0; k < arguments && ok; ++k) ok = out.put({in.next_byte()});
    if (!ok) break;
  }
  return DecodeResult{out.written(), !out.full()};
}

}  // namespace font
