#include "pc/bios/keyboard.h"

#include <array>
#include <cctype>
#include <charconv>

#include "pc/bios/bios.h"
#include "pc/bios/timer.h"
#include "pc/machine/charset.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

// Scan codes of the US layout for the printable ASCII characters 0x20..0x7E.
constexpr uint8_t SCAN_OF_ASCII[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

constexpr uint32_t BDA_BASE = uint32_t{bda::SEGMENT} << 4;
constexpr uint32_t HEAD_FIELD = BDA_BASE + bda::KEY_HEAD;
constexpr uint16_t BUFFER_START_DEFAULT = bda::KEY_BUFFER_DEFAULT;
constexpr uint16_t BUFFER_END_DEFAULT = bda::KEY_BUFFER_DEFAULT + 32;
constexpr uint16_t BREAK_FLAG_BIT = 0x80;
// A run of this many looks of one kind at an empty buffer, with nothing else
// in between, is a program spinning on the buffer: it waits for a key.
// Emptying the buffer looks once through the BIOS and once at the buffer, so
// even two emptyings in a row never make a run.
constexpr int PEEKS_THAT_WAIT = 3;

// Names must be in lower case here, since key_word_of_name lowers its input before comparing. The
// word has the scan code in the high byte: 0x1C0D is scan code 1Ch with character 0Dh.
struct KeyName {
  std::string_view name;
  uint16_t word;
};

// The keys of the console library's key table and their neighbours.
constexpr std::array KEY_NAMES = {
    KeyName{"esc", 0x011B},       KeyName{"escape", 0x011B},     KeyName{"enter", 0x1C0D},
    KeyName{"return", 0x1C0D},    KeyName{"padenter", 0xE00D},   KeyName{"ctrl+enter", 0x1C0A},
    KeyName{"tab", 0x0F09},       KeyName{"shift+tab", 0x0F00},  KeyName{"backspace", 0x0E08},
    KeyName{"space", 0x3920},     KeyName{"up", 0x4800},         KeyName{"down", 0x5000},
    KeyName{"left", 0x4B00},      KeyName{"right", 0x4D00},      KeyName{"home", 0x4700},
    KeyName{"end", 0x4F00},       KeyName{"pgup", 0x4900},       KeyName{"pageup", 0x4900},
    KeyName{"pgdn", 0x5100},      KeyName{"pagedown", 0x5100},   KeyName{"ins", 0x5200},
    KeyName{"insert", 0x5200},    KeyName{"del", 0x5300},        KeyName{"delete", 0x5300},
    KeyName{"ctrl+pgup", 0x8400}, KeyName{"ctrl+pgdn", 0x7600},  KeyName{"ctrl+home", 0x7700},
    KeyName{"ctrl+end", 0x7500},  KeyName{"ctrl+left", 0x7300},  KeyName{"ctrl+right", 0x7400},
    KeyName{"ctrl+up", 0x8D00},   KeyName{"ctrl+down", 0x9100},  KeyName{"ctrl+ins", 0x9200},
    KeyName{"ctrl+del", 0x9300},  KeyName{"ctrl+break", 0x0000}, KeyName{"ctrl+backspace", 0x0E7F},
};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // of 80h and above can be in a plain char.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// The whole text has to be the number: an empty text, a sign, trailing characters or a value
// beyond 32 bits gives false.
bool parse_number(std::string_view text, uint32_t& out, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// F1..F10 with Shift, Ctrl and Alt: four runs of ten scan codes; F11 and
// F12 of the enhanced keyboard have theirs apart, two by two.
std::optional<uint16_t> function_key(std::string_view name) {
  struct Form {
    std::string_view prefix;
    uint8_t first_scan;
    uint8_t f11_scan;
  };
  static constexpr std::array FORMS = {Form{"f", 0x3B, 0x85}, Form{"shift+f", 0x54, 0x87},
                                       Form{"ctrl+f", 0x5E, 0x89}, Form{"alt+f", 0x68, 0x8B}};
  for (const auto& form : FORMS) {
    if (!name.starts_with(form.prefix)) continue;
    uint32_t n = 0;
    if (!parse_number(name.substr(form.prefix.size()), n) || n < 1 || n > 12) continue;
    // "shift+f3" gives 0x54 + 2 = 0x56 and so the word 0x5600; "alt+f12" gives 0x8B + 1 = 0x8C and
    // so 0x8C00.
    uint32_t scan = n <= 10 ? form.first_scan + n - 1 : form.f11_scan + n - 11;
    return static_cast<uint16_t>(scan << 8);
  }
  return std::nullopt;
}

// Ctrl+letter gives the control character with the letter's scan code;
// Alt+letter the scan code alone.
std::optional<uint16_t> letter_chord(std::string_view name) {
  for (std::string_view prefix : {"ctrl+", "alt+"}) {
    // The length test allows exactly one character after the prefix, so names such as "ctrl+home"
    // are not taken for a chord.
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) continue;
    char letter = name.back();
    if (letter < 'a' || letter > 'z') return std::nullopt;
    uint16_t scan = static_cast<uint16_t>(key_word_of_ascii(static_cast<uint8_t>(letter)) & 0xFF00);
    if (prefix == "alt+") return scan;
    // For "ctrl+c" the character is 'c' - 'a' + 1 = 3; with scan code 2Eh the word is 0x2E03.
    return static_cast<uint16_t>(scan | (letter - 'a' + 1));
  }
  return std::nullopt;
}

void add_key(std::vector<KeyScriptItem>& items, uint16_t word, uint32_t times = 1) {
  if (times > 0) items.push_back({KeyScriptItem::Kind::key, word, 0, times});
}

// One "{...}" item; false with a message when it is not one.
bool parse_braced(std::string_view content, std::vector<KeyScriptItem>& items, std::string& error) {
  std::string text = trim(content);
  std::string name = lower(text);
  uint32_t count = 1;
  // The last blank divides name and count: "down 3" becomes the name "down" and the count 3. A
  // count of 0 is accepted and adds no key.
  size_t blank = name.rfind(' ');
  if (blank != std::string::npos) {
    std::string_view number = std::string_view(name).substr(blank + 1);
    std::string head = trim(std::string_view(name).substr(0, blank));
    if (!parse_number(number, count)) {
      error = "'" + std::string(number) + "' in {" + text + "} is no number";
      return false;
    }
    name = head;
    // A pause needs its number: "{wait}" alone never gets here and ends as an unknown key.
    if (name == "wait") {
      items.push_back({KeyScriptItem::Kind::wait, 0, count});
      return true;
    }
  }
  if (name.starts_with("0x")) {
    uint32_t word = 0;
    if (!parse_number(std::string_view(name).substr(2), word, 16) || word > 0xFFFF) {
      error = "{" + text + "} is no 16-bit key word";
      return false;
    }
    add_key(items, static_cast<uint16_t>(word), count);
    return true;
  }
  std::optional<uint16_t> word = key_word_of_name(name);
  if (!word) {
    error = "unknown key {" + text + "}";
    return false;
  }
  add_key(items, *word, count);
  return true;
}

size_t utf8_length(uint8_t lead) {
  return static_cast<size_t>(utf8_sequence_length(lead));
}

}  // namespace

// The table is searched before the names that are computed. Ctrl+Break has the word 0, so callers
// must test whether there is a value, not whether it is zero.
std::optional<uint16_t> key_word_of_name(std::string_view name_text) {
  std::string name = lower(trim(name_text));
  for (const auto& k : KEY_NAMES) {
    if (k.name == name) return k.word;
  }
  if (auto f = function_key(name)) return f;
  return letter_chord(name);
}

// On failure, items still holds what was parsed before the bad place, so the caller must go by the
// return value.
bool parse_key_script(std::string_view script, std::vector<KeyScriptItem>& items,
                      std::string& error) {
  items.clear();
  size_t i = 0;
  while (i < script.size()) {
    uint8_t c = static_cast<uint8_t>(script[i]);
    if (c == '{') {
      // This has to come before the search for '}', which would cut out "{" as a key name and
      // reject it.
      if (script.substr(i, 3) == "{{}") {
        add_key(items, key_word_of_ascii('{'));
        i += 3;
        continue;
      }
      size_t close = script.find('}', i + 1);
      if (close == std::string_view::npos) {
        error = "'{' without '}' at byte " + std::to_string(i + 1);
        return false;
      }
      if (!parse_braced(script.substr(i + 1, close - i - 1), items, error)) return false;
      i = close + 1;
    } else if (c == '\r' || c == '\n') {
      add_key(items, 0x1C0D);
      // A carriage return with its line feed is one Enter, not two.
      i += (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n') ? 2 : 1;
    } else if (c < 0x80) {
      uint16_t word = key_word_of_ascii(c);
      if (word == 0) {
        error = "byte " + std::to_string(c) + " cannot be typed";
        return false;
      }
      add_key(items, word);
      ++i;
    } else {
      // The limit keeps a sequence cut off at the end of the script from counting past it.
      size_t n = std::min(utf8_length(c), script.size() - i);
      std::string bytes = gb(script.substr(i, n));
      if (bytes.size() != 2 || static_cast<uint8_t>(bytes[0]) < 0xA1) {
        error = "'" + std::string(script.substr(i, n)) + "' is no GB2312 character";
        return false;
      }
      // Each half goes in with scan code 0; as_plain_keyboard_word relies on that to leave a half
      // of E0h alone.
      add_key(items, static_cast<uint8_t>(bytes[0]));
      add_key(items, static_cast<uint8_t>(bytes[1]));
      i += n;
    }
  }
  return true;
}

std::optional<uint16_t> ScriptKeySource::next_key(uint64_t now_ms) {
  while (position_ < items_.size()) {
    const KeyScriptItem& item = items_[position_];
    if (item.kind == KeyScriptItem::Kind::key) {
      if (++typed_ >= item.times) {
        typed_ = 0;
        ++position_;
      }
      return item.word;
    }
    if (!waiting_) {
      waiting_ = true;
      wait_until_ms_ =
          now_ms + (uint64_t{item.ticks} * MS_PER_DAY + TICKS_PER_DAY - 1) / TICKS_PER_DAY;
    }
    if (now_ms < wait_until_ms_) return std::nullopt;
    waiting_ = false;
    ++position_;
  }
  return std::nullopt;
}

Keyboard::Keyboard(Machine& machine, Bios& bios, std::unique_ptr<KeySource> source)
    : machine_(machine), bios_(bios), source_(std::move(source)) {
  // Just the low byte of the head is watched, so a program's read of the whole word counts as one
  // look, not two.
  machine_.memory().map_device(HEAD_FIELD, HEAD_FIELD, this);
}

Keyboard::~Keyboard() {
  // The memory holds a plain pointer to this object, which must not outlast it.
  machine_.memory().unmap_device(this);
}

// Gives the limits of the ring as offsets in the BIOS data segment, the end exclusive. They must
// lie an even distance apart with room for two words at least, and the cap on the end keeps an
// offset plus 2 within 16 bits. The default replaces bad limits only in the result; the fields in
// the data area are not written.
Keyboard::Bounds Keyboard::bounds() {
  Memory& m = machine_.memory();
  uint16_t start = *m.linear(BDA_BASE + bda::KEY_BUFFER_START) |
                   uint16_t(*m.linear(BDA_BASE + bda::KEY_BUFFER_START + 1) << 8);
  uint16_t end = *m.linear(BDA_BASE + bda::KEY_BUFFER_END) |
                 uint16_t(*m.linear(BDA_BASE + bda::KEY_BUFFER_END + 1) << 8);
  // A program may move the buffer; one that makes no sense is put back.
  if (start >= end || (start & 1) || ((end - start) & 1) || end - start < 4 || end > 0xFFF0) {
    start = BUFFER_START_DEFAULT;
    end = BUFFER_END_DEFAULT;
  }
  return {start, end};
}

namespace {

uint16_t raw_word(const Memory& m, uint32_t address) {
  return static_cast<uint16_t>(*m.linear(address) | (*m.linear(address + 1) << 8));
}

void set_raw_word(Memory& m, uint32_t address, uint16_t value) {
  *m.linear(address) = static_cast<uint8_t>(value);
  *m.linear(address + 1) = static_cast<uint8_t>(value >> 8);
}

}  // namespace

uint16_t Keyboard::head() {
  return raw_word(machine_.memory(), HEAD_FIELD);
}

bool Keyboard::push(uint16_t word) {
  Memory& m = machine_.memory();
  Bounds b = bounds();
  uint16_t head = raw_word(m, HEAD_FIELD);
  uint16_t tail = raw_word(m, BDA_BASE + bda::KEY_TAIL);
  if (head < b.start || head >= b.end || tail < b.start || tail >= b.end || ((head ^ tail) & 1)) {
    // Programs can write the head and tail themselves. When one lies outside the ring, or they
    // differ by an odd number and could never meet, the buffer starts again empty.
    head = tail = b.start;
    set_raw_word(m, HEAD_FIELD, head);
  }
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= b.end) next = b.start;
  // Equal offsets mean empty, so the last free word is never filled. With limits 1Eh and 3Eh and
  // the tail at 3Ch, the next offset wraps to 1Eh; if the head is there, the buffer is full.
  if (next == head) return false;
  set_raw_word(m, BDA_BASE + tail, word);
  set_raw_word(m, BDA_BASE + bda::KEY_TAIL, next);
  return true;
}

bool Keyboard::empty() {
  const Memory& m = machine_.memory();
  return raw_word(m, HEAD_FIELD) == raw_word(m, BDA_BASE + bda::KEY_TAIL);
}

// Leaves the key in the buffer. A head outside the ring gives no key either, so no word is read
// from elsewhere in the data area.
std::optional<uint16_t> Keyboard::peek() {
  if (empty()) return std::nullopt;
  Bounds b = bounds();
  uint16_t head = raw_word(machine_.memory(), HEAD_FIELD);
  if (head < b.start || head >= b.end) return std::nullopt;
  return raw_word(machine_.memory(), BDA_BASE + head);
}

std::optional<uint16_t> Keyboard::take() {
  std::optional<uint16_t> word = peek();
  if (!word) return std::nullopt;
  Bounds b = bounds();
  uint16_t next = static_cast<uint16_t>(head() + 2);
  if (next >= b.end) next = b.start;
  set_raw_word(machine_.memory(), HEAD_FIELD, next);
  return word;
}

bool Keyboard::type_from_source(uint64_t now_ms) {
  if (!source_) return false;
  std::optional<uint16_t> word = source_->next_key(now_ms);
  if (!word) return false;
  // Ctrl-Break does both: its interrupt runs first, then its zero word goes into the buffer like
  // any key. The result is true even when push finds the buffer full, since the source has given
  // the key up.
  if (*word == BREAK_KEY_WORD) press_break();
  push(*word);
  return true;
}

// The flag is set before the interrupt, so a handler that looks at it finds the break recorded.
void Keyboard::press_break() {
  Memory& m = machine_.memory();
  *m.linear(BDA_BASE + bda::BREAK_FLAG) |= BREAK_FLAG_BIT;
  Regs r;
  machine_.interrupt(CTRL_BREAK_INTERRUPT, r);
}

void Keyboard::looked_at_empty_buffer(Look how) {
  looked_empty_ = true;
  int& run = how == Look::service ? service_peeks_ : buffer_peeks_;
  int& other = how == Look::service ? buffer_peeks_ : service_peeks_;
  // A look of one kind ends the run of the other. Three service looks in a row reach the wait
  // point at the third; service, buffer, service leaves the run at 1.
  other = 0;
  if (++run >= PEEKS_THAT_WAIT) bios_.wait_point();
}

uint16_t Keyboard::wait_and_take() {
  while (empty()) {
    if (source_used_up()) bios_.keys_used_up();
    // Set in every round, because wait_point_passed clears it; without it the BIOS would not see
    // at the next wait that a key is wanted.
    looked_empty_ = true;
    bios_.wait_point();
  }
  return *take();
}

namespace {

// The words of the enhanced keyboard as the original services give them.
uint16_t as_plain_keyboard_word(uint16_t word) {
  uint8_t scan = Regs::high(word);
  uint8_t ch = Regs::low(word);
  // The keypad's Enter 0xE00D becomes 0x1C0D and its slash 0xE02F becomes 0x352F.
  if (scan == 0xE0) return Regs::word(ch == '/' ? 0x35 : 0x1C, ch);
  // The separate cursor keys lose their E0h: 0x48E0 becomes 0x4800. A scan code of 0 is left out,
  // so that a Chinese byte E0h stays a character.
  if (ch == 0xE0 && scan != 0) return Regs::word(scan, 0);
  return word;
}

}  // namespace

void Keyboard::service(Regs& r) {
  Memory& m = machine_.memory();
  switch (r.ah()) {
    case keyboard_service::READ_KEY:
    case keyboard_service::READ_EXTENDED_KEY: {
      uint16_t word = wait_and_take();
      r.ax = r.ah() == keyboard_service::READ_KEY ? as_plain_keyboard_word(word) : word;
      return;
    }
    case keyboard_service::PEEK_KEY:
    case keyboard_service::PEEK_EXTENDED_KEY: {
      std::optional<uint16_t> word = peek();
      if (!word) {
        r.zero = true;
        looked_at_empty_buffer(Look::service);
        return;
      }
      r.zero = false;
      r.ax = r.ah() == keyboard_service::PEEK_KEY ? as_plain_keyboard_word(*word) : *word;
      return;
    }
    case keyboard_service::SHIFT_STATE:
      r.set_al(*m.linear(BDA_BASE + bda::SHIFT_STATE));
      return;
    case keyboard_service::EXTENDED_SHIFT_STATE:
      r.ax = raw_word(m, BDA_BASE + bda::SHIFT_STATE);
      return;
    case keyboard_service::STORE_KEY:
      r.set_al(push(r.cx) ? 0 : 1);
      return;
    default:
      return;
  }
}

// Only observes: the program gets the stored byte in either case. Finding a key in the buffer ends
// the run of looks at the head.
uint8_t Keyboard::read(uint32_t address, uint8_t stored) {
  if (address != HEAD_FIELD) return stored;
  if (empty())
    looked_at_empty_buffer(Look::buffer);
  else
    buffer_peeks_ = 0;
  return stored;
}

bool Keyboard::write(uint32_t, uint8_t) {
  return true;
}

uint16_t key_word_of_ascii(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E)
    return static_cast<uint16_t>((SCAN_OF_ASCII[byte - 0x20] << 8) | byte);
  switch (byte) {
    case 0x0D:
      return 0x1C0D;  // Enter
    case 0x0A:
      return 0x1C0A;  // Ctrl+Enter
    case 0x09:
      return 0x0F09;  // Tab
    case 0x7F:
      return 0x0E08;  // Backspace, as terminals send it
    case 0x08:
      return 0x2308;  // Ctrl+H
    case 0x1B:
      return 0x011B;  // Esc
    case 0x00:
      return 0x0300;  // Ctrl+@
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    uint8_t letter = static_cast<uint8_t>('a' + byte - 1);
    return static_cast<uint16_t>((SCAN_OF_ASCII[letter - 0x20] << 8) | byte);
  }
  return 0;
}

}  // namespace pc
