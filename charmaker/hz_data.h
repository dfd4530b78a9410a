// QIVOHZ.DAT as the character maker reads it: every GB2312 character's
// pinyin syllables and its two-component decomposition, with pseudo-
// components and variant pairs, and the lookups the picker builds on them.
//
// A code is two bytes: a character (first byte 0xB0 or more, second 0xA1 or
// more), a pseudo-component name (two base-36 digits) or two blanks. Lists
// of codes are byte strings of code pairs, as the picker keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}  // namespace pc

namespace charmaker {

// The file the program opens beside itself.
inline constexpr const char* HZ_DATA_FILE_NAME = "QIVOHZ.DAT";

class HzData {
 public:
  virtual ~HzData() = default;

  // Opens the file and checks its header against its length; nothing (and
  // `error` says why) when it is missing, short or damaged. The file stays
  // open and is read on demand.
  static std::unique_ptr<HzData> open(pc::Dos& dos, std::string_view path, std::string& error);

  // The readings of a character as pinyin text, "a/b" for a polyphone;
  // empty for codes without an index or outside the characters.
  virtual std::string char_readings(uint8_t hi, uint8_t lo) = 0;
};

}  // namespace charmaker
