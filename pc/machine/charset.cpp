#include "pc/machine/charset.h"

#include <algorithm>

#include "pc/host/iconv_codec.h"

namespace pc {
namespace {

bool to_gb(std::string_view in, std::string& out) {
  return convert_character(CodecDirection::utf8_to_gb2312, in, out);
}
bool from_gb(std::string_view in, std::string& out) {
  return convert_character(CodecDirection::gb2312_to_utf8, in, out);
}

size_t utf8_length(uint8_t lead) {
  return static_cast<size_t>(utf8_sequence_length(lead));
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

std::string gb(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t n = std::min(utf8_length(c), text.size() - i);
    if (!to_gb(text.substr(i, n), out)) out.push_back('?');
    i += n;
  }
  return out;
}

// The text goes through the converter in runs, one call per run; only a pair
// that has no character stops a run (and shows as U+FFFD). A lead byte cut
// off at the end is dropped.
std::string utf8(std::string_view text) {
  // Plain ASCII (most paths and messages) needs no converter at all.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() * 3 / 2);
  out.append(text.substr(0, i));
  while (i < text.size()) {
    i += convert_run(CodecDirection::gb2312_to_utf8, text.substr(i), out);
    if (i >= text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;
    if (!from_gb(text.substr(i, 2), out)) out.append(REPLACEMENT);
    i += 2;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t n = utf8_length(lead);
    if (n == 1 && lead >= 0x80) return false;  // a continuation byte, or 0xF8 and above
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

bool is_gb2312_convertible(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = utf8_length(c);
    if (n == 1 || i + n > text.size()) return false;
    if (!to_gb(text.substr(i, n), out)) return false;
    i += n;
  }
  return true;
}

std::string Gb2312ToUtf8Stream::feed(std::string_view bytes) {
  // A character cut by the last write is completed first; the rest is
  // converted where it lies, without a copy.
  std::string out;
  if (!pending_.empty() && !bytes.empty()) {
    std::string pair = pending_ + bytes[0];
    pending_.clear();
    out = utf8(pair);
    bytes.remove_prefix(1);
  }
  // Find whether the text ends inside a double-byte character.
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
    } else if (i + 1 < bytes.size()) {
      i += 2;
    } else {
      pending_.assign(bytes.substr(i));
      bytes = bytes.substr(0, i);
      break;
    }
  }
  if (out.empty()) return utf8(bytes);
  out += utf8(bytes);
  return out;
}

std::string Gb2312ToUtf8Stream::flush() {
  // A lead byte that never got its trail byte shows as one '?'.
  bool dangling = !pending_.empty();
  pending_.clear();
  return std::string(dangling ? 1 : 0, '?');
}

}  // namespace pc
