/*
 * Turns host bytes into GB2312 as characters become whole. feed() puts the tail kept in pending_
 * before the new bytes, walks the sequences with check_sequence() and converts the whole ones. The
 * first invalid sequence sets raw_, which nothing here clears again.
 */
#include "pc/dos/console_input.h"

#include "pc/machine/charset.h"

namespace pc {
namespace {

// The length a UTF-8 sequence has by its lead byte; 0 for a byte that
// cannot lead one (a continuation byte, C0, C1, F5 and above).
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

enum class Sequence { whole, unfinished, invalid };

// Needs at < bytes.size(). E4 B8 at the end of the bytes is unfinished, but E4 41 is invalid at
// once, without waiting for a third byte.
Sequence check_sequence(std::string_view bytes, size_t at, size_t& length) {
  length = sequence_length(static_cast<unsigned char>(bytes[at]));
  if (length == 0) return Sequence::invalid;
  for (size_t k = 1; k < length; ++k) {
    if (at + k >= bytes.size()) return Sequence::unfinished;
    if (!is_continuation(static_cast<unsigned char>(bytes[at + k]))) return Sequence::invalid;
  }
  return Sequence::whole;
}

}  // namespace

std::string Utf8ToGb2312Input::feed(std::string_view bytes) {
  if (raw_) return std::string(bytes);
  std::string text = pending_;
  text.append(bytes);
  pending_.clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t length = 0;
    const Sequence sequence = check_sequence(text, at, length);
    if (sequence == Sequence::invalid) {
      // pending_ is already empty here, so later calls can return their bytes untouched.
      raw_ = true;
      return gb(text.substr(0, at)) + text.substr(at);
    }
    if (sequence == Sequence::unfinished) {
      pending_ = text.substr(at);
      break;
    }
    at += length;
  }
  return gb(std::string_view(text).substr(0, at));
}

std::string Utf8ToGb2312Input::finish() {
  std::string rest;
  rest.swap(pending_);
  return rest;
}

}  // namespace pc
