// The keyboard of the BIOS: the key buffer in the BIOS data area (head,
// tail, start and end offsets, shift state), the key services of interrupt
// 16h, and the key sources that type into the buffer while a program waits:
// the key script of QIVO_KEYS (and, later, the terminal).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

class Bios;
class Machine;

// The word Ctrl-Break leaves in the buffer.
constexpr uint16_t BREAK_KEY_WORD = 0x0000;

struct KeyScriptItem {
  enum class Kind { key, wait };
  Kind kind = Kind::key;
  uint16_t word = 0;   // the BIOS key word (scan code high, character low)
  uint32_t ticks = 0;  // for a wait: timer ticks without a key
  // A key typed this many times in a row ("{Down 3}"): counted down as the
  // keys are typed, so a script's memory does not grow with its counts.
  uint32_t times = 1;
};

// Parses a key script: typed text (UTF-8; Chinese becomes the two GB2312
// bytes as two keys, a line end is Enter), key names in braces ("{Esc}",
// "{Ctrl+PgUp}", "{F10}", optionally with a repeat count: "{Down 3}"), raw
// words ("{0x1C0D}"), pauses ("{wait 40}": 40 ticks with no key) and "{{}"
// for a brace. Returns false with a message on bad input.
bool parse_key_script(std::string_view script, std::vector<KeyScriptItem>& items,
                      std::string& error);
// The key word of a key name of the script ("Esc", "ctrl+pgup"), any case.
std::optional<uint16_t> key_word_of_name(std::string_view name);
// The BIOS key word of a printable ASCII character or control byte, 0 when
// the byte has none.
uint16_t key_word_of_ascii(uint8_t byte);

// The functions of interrupt 16h (AH), for the service and its callers.
namespace keyboard_service {
constexpr uint8_t READ_KEY = 0x00;
constexpr uint8_t PEEK_KEY = 0x01;
constexpr uint8_t SHIFT_STATE = 0x02;
constexpr uint8_t STORE_KEY = 0x05;
constexpr uint8_t READ_EXTENDED_KEY = 0x10;
constexpr uint8_t PEEK_EXTENDED_KEY = 0x11;
constexpr uint8_t EXTENDED_SHIFT_STATE = 0x12;
}  // namespace keyboard_service

// Where keys come from while a program waits for one.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The program waits with an empty buffer at `now_ms` (machine time):
  // the key typed by now, if any.
  virtual std::optional<uint16_t> next_key(uint64_t now_ms) = 0;
  // No key will ever come again.
  virtual bool used_up() const = 0;
};

class ScriptKeySource : public KeySource {
 public:
  explicit ScriptKeySource(std::vector<KeyScriptItem> items) : items_(std::move(items)) {}
  std::optional<uint16_t> next_key(uint64_t now_ms) override;
  bool used_up() const override { return position_ >= items_.size(); }

 private:
  std::vector<KeyScriptItem> items_;
  size_t position_ = 0;
  uint32_t typed_ = 0;    // keys of the current item typed so far
  bool waiting_ = false;  // a pause has started
  uint64_t wait_until_ms_ = 0;
};

class Keyboard : public MemoryDevice {
 public:
  Keyboard(Machine& machine, Bios& bios, std::unique_ptr<KeySource> source);
  ~Keyboard() override;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // --- the buffer in the BIOS data area ---
  // Puts a word at the tail; false when the buffer is full (the key is lost,
  // as on the PC).
  bool push(uint16_t word);
  bool empty();
  std::optional<uint16_t> peek();
  std::optional<uint16_t> take();
  uint16_t head();

  // --- key sources ---
  // Another source from now on (a test that types as a held key repeats).
  void set_source(std::unique_ptr<KeySource> source) { source_ = std::move(source); }
  bool source_used_up() const { return !source_ || source_->used_up(); }
  // At a wait of the program: true when it has looked at an empty buffer
  // since the wait before, that is, it waits for a key.
  bool waits_for_key() const { return looked_empty_; }
  // True when it had looked at the wait before as well: the wait goes on,
  // and a key may come now. (A single look, such as emptying the buffer just
  // before a wait for something else, never lets a key come.)
  bool still_waits_for_key() const { return looked_empty_ && looked_before_; }
  // Lets the source type one key into the buffer, if it has one by now.
  // Returns true when a key was typed.
  bool type_from_source(uint64_t now_ms);
  // `waiting`: the program waited for a key at this wait point and none has
  // come yet.
  void wait_point_passed(bool waiting) {
    looked_before_ = waiting;
    looked_empty_ = false;
    service_peeks_ = buffer_peeks_ = 0;
  }

  // Interrupt 16h.
  void service(Regs& r);

  // MemoryDevice: reads of the key buffer head in the data area.
  uint8_t read(uint32_t address, uint8_t stored) override;
  bool write(uint32_t address, uint8_t value) override;

 private:
  struct Bounds {
    uint16_t start, end;
  };
  Bounds bounds();
  enum class Look { service, buffer };
  void looked_at_empty_buffer(Look how);
  uint16_t wait_and_take();
  void press_break();

  Machine& machine_;
  Bios& bios_;
  std::unique_ptr<KeySource> source_;
  bool looked_empty_ = false;
  bool looked_before_ = false;
  // Runs of looks at the empty buffer of one kind: through the BIOS service,
  // or at the head word in the data area.
  int service_peeks_ = 0;
  int buffer_peeks_ = 0;
};

}  // namespace pc
