/*
 * Reads the editor's line into an EditorLink and builds the bytes that go back to it.
 * read_editor_link records the line's two lengths and the offered code, and editor_reply relies on
 * them to keep its reply within line_length. Both work on copies; the caller reads and writes the
 * machine's memory.
 */
#include "charmaker/editor_link.h"

#include <algorithm>

#include "charmaker/recipe.h"

namespace charmaker {
namespace {

constexpr int HEX_DIGITS_MAX = 4;
constexpr int OFFER_TEXT_MIN = 6;      // the marker and at least a character
constexpr int REFERENCE_MIN = 9;       // marker, code, colon, a character
constexpr std::size_t RECIPE_MIN = 5;  // code, colon, a character

std::optional<uint16_t> hex_part(std::string_view digits) {
  // At most four digits keep the value within 16 bits, so the cast at the end loses nothing.
  if (digits.empty() || digits.size() > HEX_DIGITS_MAX) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// The high byte goes first: 0xB0A1 becomes B0 A1.
std::string code_bytes(uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace

std::optional<FarAddress> parse_link_argument(std::string_view argument) {
  std::size_t colon = argument.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<uint16_t> segment = hex_part(argument.substr(0, colon));
  std::optional<uint16_t> offset = hex_part(argument.substr(colon + 1));
  if (!segment || !offset) return std::nullopt;
  return FarAddress{*segment, *offset};
}

std::optional<EditorLink> read_editor_link(FarAddress address, std::string_view copied) {
  std::string text(copied.substr(0, LINK_COPY_SIZE - 1));
  // The explicit length is needed because the NUL being searched for would otherwise end the
  // literal.
  std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string::npos) text.resize(end);
  EditorLink link;
  link.address = address;
  // This length is taken before the blanks are trimmed: the marker followed by six blanks and a CR
  // gives 10 here and 4 for the text.
  link.line_length = static_cast<int>(text.size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  link.text_length = static_cast<int>(text.size());
  if (link.text_length > LINK_TEXT_LIMIT) return std::nullopt;
  // An empty line is accepted as a link without an offer.
  if (link.text_length > 0 && !text.starts_with(EDITOR_MARKER)) return std::nullopt;
  if (link.text_length >= OFFER_TEXT_MIN) {
    std::string recipe = text.substr(EDITOR_MARKER.size());
    recipe.erase(0, recipe.find_first_not_of(' '));
    for (char& c : recipe)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (normalize_recipe(recipe)) {
      link.offered_code = made_code_of(recipe);
      link.offered_recipe = recipe;
    }
  }
  return link;
}

std::optional<EditorReply> editor_reply(const EditorLink& link, std::string_view recipe,
                                        bool with_reference) {
  uint16_t code = made_code_of(recipe);
  if (recipe.size() >= RECIPE_MIN && !with_reference) {
    // The four extra bytes are the marker: a recipe of 10 bytes needs 14, and a line of 12 cuts it
    // to 12.
    int n = std::min(static_cast<int>(recipe.size()) + 4, link.line_length);
    // Nothing of the recipe fits a shorter line: the editor's text stays.
    if (n >= REFERENCE_MIN) {
      // An offered reference goes back under the code it came with, even if the shown recipe has
      // another.
      uint16_t sent = link.offered_recipe ? link.offered_code : code;
      std::string bytes =
          std::string(EDITOR_MARKER) + code_bytes(sent) + std::string(from_colon(recipe));
      bytes.resize(static_cast<std::size_t>(n));
      return EditorReply{link.text_length, bytes};
    }
  }
  // Without a full recipe to send, only an empty editor line is written to, and the default code
  // is not sent.
  if (link.text_length == 0 && code != DEFAULT_MADE_CODE) {
    std::string bytes = with_reference
                            ? std::string(EDITOR_MARKER) + code_bytes(code) + ":" + code_bytes(code)
                            : code_bytes(code);
    if (static_cast<int>(bytes.size()) <= link.line_length) return EditorReply{0, bytes};
  }
  return std::nullopt;
}

}  // namespace charmaker
