/*
 * Converts the key-name list between its bytes in the file and a vector of strings. Reading seeks
 * to the list, takes the length word and then the bytes, replaces the last byte with the added
 * name and splits the result at the NULs. Encoding joins the names again and puts the length in
 * front.
 */
#include "formats/qivo60.h"

#include <algorithm>

#include "pc/dos/stream.h"

namespace formats {
namespace {

constexpr size_t KEY_NAMES_MAX = 0xFFFF;

}  // namespace

std::vector<std::string> parse_key_names(std::span<const uint8_t> table) {
  std::vector<std::string> names;
  std::string name;
  for (const uint8_t byte : table) {
    if (byte == 0) {
      names.push_back(name);
      name.clear();
    } else {
      name.push_back(static_cast<char>(byte));
    }
  }
  // A last name without its NUL still counts: loading ends it.
  if (!name.empty()) names.push_back(name);
  return names;
}

std::vector<std::string> load_key_names(std::span<const uint8_t> table) {
  if (table.empty()) return {};
  // The last byte goes whatever it holds: A, NUL, B, NUL gives "A" and "BWait", while a further
  // NUL gives "A", "B" and "Wait".
  std::string loaded(table.begin(), table.end() - 1);
  loaded += KEY_NAME_WAIT;
  loaded.push_back('\0');
  return parse_key_names(std::span(reinterpret_cast<const uint8_t*>(loaded.data()), loaded.size()));
}

std::vector<uint8_t> encode_key_names(const std::vector<std::string>& names) {
  std::string body;
  for (const std::string& name : names) {
    body += name;
    body.push_back('\0');
  }
  body.push_back('\0');
  // The length word has 16 bits, so the body is cut before its size is stored.
  if (body.size() > KEY_NAMES_MAX) body.resize(KEY_NAMES_MAX);
  std::vector<uint8_t> out(body.size() + 2);
  out[0] = static_cast<uint8_t>(body.size() & 0xFF);
  out[1] = static_cast<uint8_t>(body.size() >> 8);
  std::copy(body.begin(), body.end(), out.begin() + 2);
  return out;
}

std::optional<std::vector<std::string>> read_key_names(pc::Stream& stream) {
  if (stream.seek(KEY_NAMES_OFFSET, pc::SeekFrom::start) != 0) return std::nullopt;
  uint8_t length_bytes[2];
  if (stream.read(length_bytes, 2) != 2) return std::nullopt;
  const size_t n = length_bytes[0] | static_cast<size_t>(length_bytes[1]) << 8;
  if (n == 0) return std::nullopt;
  std::vector<uint8_t> table(n);
  // Shrinking to the bytes read keeps the zero filling from being parsed as empty names.
  table.resize(stream.read(table.data(), n));
  if (table.empty()) return std::nullopt;
  return load_key_names(table);
}

}  // namespace formats
