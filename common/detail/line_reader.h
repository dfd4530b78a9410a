// The byte-level line reader behind read_text_line, read_raw_line and
// read_table_line, written over any byte source so that tests and fuzzers
// can drive it from memory.
//
// A source offers:
//   int get();              the next byte 0..255, or -1 at end or on error
//   bool unread(int n);     steps back over the last n bytes read (n <= 3)
//   bool can_step_back() const; whether unread works for more than one byte
//   bool failed() const;    the source's error flag
// and may offer the bytes it holds, so that plain stretches of a line are
// copied in one go instead of a byte at a time:
//   std::span<const uint8_t> buffered();  bytes get() would return next
//   void skip(size_t n);                  takes n of them as get() would
// Either way the lines are byte for byte the same.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qivo::detail {

// The two line-end sets: documents (hard and soft ends) and tables.
enum class LineEnds { document, table };

inline constexpr int STORED_MAX = 1497;  // bytes stored per call at most
inline constexpr int NO_BYTE = -1;

// The end a pair of bytes forms (previous byte first): -1 none, 0 hard, 1 soft.
constexpr int line_end_of(int previous, int byte, LineEnds ends) {
  if (byte == 0x0A) {
    switch (previous) {
      case 0x0D:
      case 0x0C:
        return 0;
      case 0x8D:
        return 1;
      case 0x8C:
        return ends == LineEnds::document ? 1 : -1;
      default:
        return -1;
    }
  }
  if (byte == 0x8A && previous == 0x8D) return 1;
  return -1;
}

struct LineState {
  int previous = NO_BYTE;
  int stored = 0;
  bool open_unit = false;  // the last stored byte is a lead byte still alone (set at the limit)

  void store(char* buffer, int byte) {
    buffer[stored++] = static_cast<char>(byte);
    previous = byte;
  }
};

// Whether the stored bytes end with a lead byte whose second byte is still
// to come. Only the length limit needs to know, so it is worked out there
// rather than for every byte.
inline bool ends_inside_unit(const char* buffer, int stored) {
  bool open = false;
  for (int i = 0; i < stored; ++i) open = !open && static_cast<uint8_t>(buffer[i]) >= 0x80;
  return open;
}

// The bytes that may end a line, end the text or be dropped; any other byte
// is simply stored, whatever came before it.
inline constexpr std::array<bool, 256> STOP_BYTES = [] {
  std::array<bool, 256> stops{};
  for (const int byte : {0x0A, 0x0D, 0x1A, 0x8A}) stops[static_cast<size_t>(byte)] = true;
  return stops;
}();

// Whether eight bytes may hold a stop byte: any byte below 0x20 (the three
// low stop bytes) or any 0x8A. Exact about "none", which is all the caller
// needs; a "may" is looked at byte by byte.
inline bool may_hold_stop_byte(const uint8_t* eight) {
  constexpr uint64_t ONES = 0x0101010101010101;
  constexpr uint64_t HIGHS = 0x8080808080808080;
  uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const uint64_t below_0x20 = (word - ONES * 0x20) & ~word & HIGHS;
  const uint64_t x8a = word ^ (ONES * 0x8A);
  const uint64_t has_0x8a = (x8a - ONES) & ~x8a & HIGHS;
  return (below_0x20 | has_0x8a) != 0;
}

template <class Source>
concept BufferedSource = requires(Source& source, size_t n) {
  { source.buffered() } -> std::convertible_to<std::span<const uint8_t>>;
  source.skip(n);
};

// Stores the plain bytes at the front of the source's buffer, up to the
// length limit.
template <class Source>
void store_plain_run(char* buffer, Source& source, LineState& s) {
  const std::span<const uint8_t> held = source.buffered();
  const size_t room = static_cast<size_t>(STORED_MAX - s.stored);
  const size_t limit = held.size() < room ? held.size() : room;
  const uint8_t* bytes = held.data();
  size_t run = 0;
  // Eight bytes at a time while none of them can be a stop byte.
  while (run + 8 <= limit && !may_hold_stop_byte(bytes + run)) run += 8;
  while (run < limit && !STOP_BYTES[bytes[run]]) ++run;
  if (run == 0) return;
  std::memcpy(buffer + s.stored, bytes, run);
  s.stored += static_cast<int>(run);
  s.previous = bytes[run - 1];
  source.skip(run);
}

// What a read met, for tests and fuzzers.
struct LineInfo {
  bool at_limit = false;  // the line ended at the length limit, not at a line end
  int stored = 0;         // bytes stored (the line may hold NUL bytes of the file)
};

// A second 0x0D after a 0x0D is neither stored nor counted. In documents it
// then counts as a soft return (0x0D 0x0D 0x0A is a soft end that removes the
// first 0x0D); in tables the previous byte stays 0x0D.
inline bool skip_double_cr(LineState& s, int byte, LineEnds ends) {
  if (s.previous != 0x0D || byte != 0x0D) return false;
  if (ends == LineEnds::document) s.previous = 0x8D;
  return true;
}

// The line has reached the length limit. Two things keep the rest of the
// text intact where a plain cut would not:
// - a line end that begins at or just after the last stored byte still ends
//   this line, so that a CR LF is never split across two calls (the split
//   would leave a CR in this line and a stray line feed line after it);
//   up to three further bytes are looked at, none stored but a pending first
//   byte of a pair, and given back when they end no line;
// - a lead byte whose second byte did not fit is given back, so that the
//   character begins the next piece instead of breaking in two.
// Returns the line end: 0 hard (a cut), 1 soft.
template <class Source>
int end_at_limit(char* buffer, Source& source, LineState& s, LineEnds ends, LineInfo* info) {
  const LineState saved = s;
  const bool seekable = source.can_step_back();
  int taken = 0;
  const int max_look = seekable ? 3 : 1;
  while (taken < max_look) {
    const int byte = source.get();
    if (byte < 0) break;
    ++taken;
    if (byte == 0x1A) break;
    const int end = line_end_of(s.previous, byte, ends);
    if (end >= 0) {
      --s.stored;
      if (s.stored <= STORED_MAX) return end;
      break;
    }
    if (skip_double_cr(s, byte, ends)) continue;
    if (s.stored > STORED_MAX || byte == 0x0A) break;
    s.store(buffer, byte);  // the one pending byte
  }
  s = saved;
  if (info != nullptr) info->at_limit = true;
  if (s.open_unit && (taken == 0 || seekable)) {
    if (source.unread(taken + 1)) --s.stored;
  } else if (taken > 0) {
    source.unread(taken);
  }
  return 0;
}

// Reads one line into `buffer` (at least 1499 bytes, NUL-terminated on
// return); -1 at end of text (nothing stored) or on a source error, else the
// line end: 0 hard, 1 soft (tables report 0 for every end).
template <class Source>
int read_line(char* buffer, Source& source, LineEnds ends, LineInfo* info = nullptr) {
  LineState s;
  int result = 0;
  bool at_end = false;
  for (;;) {
    if constexpr (BufferedSource<Source>) store_plain_run(buffer, source, s);
    if (s.stored == STORED_MAX) {
      s.open_unit = ends_inside_unit(buffer, s.stored);
      result = end_at_limit(buffer, source, s, ends, info);
      break;
    }
    const int byte = source.get();
    if (byte < 0 || byte == 0x1A) {
      // Stepping back over the 0x1A makes every later call meet it again.
      if (byte == 0x1A) source.unread(1);
      at_end = true;
      break;
    }
    const int end = line_end_of(s.previous, byte, ends);
    if (end >= 0) {
      --s.stored;  // the previous byte belongs to the line end
      result = end;
      break;
    }
    if (skip_double_cr(s, byte, ends)) continue;
    s.store(buffer, byte);
    if (byte == 0x0A) break;  // a bare line feed ends the line and stays in it
  }
  buffer[s.stored] = '\0';
  if (info != nullptr) info->stored = s.stored;
  if (at_end && s.stored == 0) return -1;
  if (source.failed()) return -1;
  return ends == LineEnds::table ? 0 : result;
}

// A byte source over memory, for tests and fuzzers.
class MemorySource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int get() { return pos_ < size_ ? data_[pos_++] : -1; }
  std::span<const uint8_t> buffered() const { return {data_ + pos_, size_ - pos_}; }
  void skip(size_t n) { pos_ += n; }
  bool can_step_back() const { return true; }
  bool unread(int n) {
    if (static_cast<size_t>(n) > pos_) return false;
    pos_ -= static_cast<size_t>(n);
    return true;
  }
  bool failed() const { return false; }
  size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace qivo::detail
