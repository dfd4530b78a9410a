#include "charmaker/recipe.h"

#include <algorithm>
#include <cstdlib>

#include "common/textline.h"

namespace charmaker {
namespace {

constexpr uint8_t SOURCE_MIN = 0xA0;     // a source character's bytes, when parsed
constexpr uint8_t CHARACTER_MIN = 0xA1;  // a component's start, a made code
constexpr uint8_t CODE_LAST = 0xFE;
// WH_MAX doubles as the size that format_component leaves unwritten.
constexpr int WH_MIN = 12, WH_MAX = 64;
constexpr int OFFSET_LIMIT = 57;
constexpr int PART_MIN = 5, PART_MAX = 57;
constexpr int NUMBER_LIMIT = 9999;  // far beyond every range: numbers saturate here
constexpr int PARAMETER_ROOM = 3;   // a parameter goes in only while more is left

// Past the end it gives 0, which is below both character limits, so a test for two bytes fails by
// itself on a cut-off character.
uint8_t byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

bool is_part_letter(char c) {
  return c == 'U' || c == 'D' || c == 'L' || c == 'R';
}

// A decimal number with an optional '-' from `i`; i ends after it.
int read_number(std::string_view text, std::size_t& i) {
  // "-12X" gives -12 and stops at the X; a letter without digits gives 0.
  bool negative = byte_at(text, i) == '-';
  if (negative) ++i;
  int value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Capping at each digit keeps the product small, at most 99999, so a long row of digits can't
    // overflow.
    value = std::min(value * 10 + (text[i] - '0'), NUMBER_LIMIT);
    ++i;
  }
  return negative ? -value : value;
}

// For X, Y, W and H the last value wins, for the part letters the first: "L20X-3L40" gives part L,
// size 20, x -3. Reading stops at the first byte above 0xA0, where another character would start.
void read_parameters(std::string_view text, std::size_t i, RecipeComponent& comp) {
  bool part_seen = false;
  while (i < text.size() && byte_at(text, i) <= SOURCE_MIN) {
    char letter = text[i++];
    switch (letter) {
      case 'U':
      case 'D':
      case 'L':
      case 'R': {
        int size = read_number(text, i);
        if (!part_seen) {
          comp.part = letter;
          comp.part_size = size;
          part_seen = true;
        }
        break;
      }
      case 'X':
        comp.x = read_number(text, i);
        break;
      case 'Y':
        comp.y = read_number(text, i);
        break;
      case 'W':
        comp.width = read_number(text, i);
        break;
      case 'H':
        comp.height = read_number(text, i);
        break;
      default:
        break;  // anything else between parameters is ignored
    }
  }
}

// Sizes are unsigned bytes: a negative one counts as a large one.
int clamp_size(int v) {
  if (v < 0) return WH_MAX;
  return std::clamp(v, WH_MIN, WH_MAX);
}

// The sign survives the clamp: -3 becomes -5, 0 becomes 5 and 80 becomes 57.
int clamp_part_size(int v) {
  int magnitude = std::clamp(std::abs(v), PART_MIN, PART_MAX);
  return v < 0 ? -magnitude : magnitude;
}

}  // namespace

// Changes the caller's text: after a source character the letters are made capitals, the only form
// read_parameters knows. Without a source, parameters are read from the first byte and small
// letters are ignored. Values are stored unclamped, and the result is 0 in all cases.
int parse_component(std::string& text, RecipeComponent& comp) {
  comp = RecipeComponent{};
  std::size_t start = 0;
  if (byte_at(text, 0) >= SOURCE_MIN && byte_at(text, 1) >= SOURCE_MIN) {
    comp.source = text.substr(0, 2);
    for (std::size_t i = 2; i < text.size(); ++i)
      if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    start = 2;
  }
  read_parameters(text, start, comp);
  return 0;
}

int parse_component(std::string_view text, RecipeComponent& comp) {
  std::string copy(text);
  return parse_component(copy, comp);
}

void clamp_component(RecipeComponent& comp) {
  comp.width = clamp_size(comp.width);
  comp.height = clamp_size(comp.height);
  comp.x = std::clamp(comp.x, -OFFSET_LIMIT, OFFSET_LIMIT);
  comp.y = std::clamp(comp.y, -OFFSET_LIMIT, OFFSET_LIMIT);
  comp.part_size = clamp_part_size(comp.part_size);
  // 'A' stands for no part; format_component writes nothing for it.
  if (!is_part_letter(comp.part)) comp.part = 'A';
}

int step_part_size(int part_size, int step) {
  const int magnitude = std::clamp(std::abs(part_size) + step, PART_MIN, PART_MAX);
  return part_size < 0 ? -magnitude : magnitude;
}

// Returns -1 with an empty `out` if the source is not two high bytes or the budget can't hold it.
// Values equal to the defaults are left out, so that the text stays short.
int format_component(std::string& out, const RecipeComponent& comp, int budget) {
  out.clear();
  if (comp.source.size() != 2 || byte_at(comp.source, 0) < SOURCE_MIN ||
      byte_at(comp.source, 1) < SOURCE_MIN || budget < 2)
    return -1;
  out = comp.source;
  int left = budget - 2;
  auto add = [&](char letter, int value) {
    // Clamped values take at most four characters, as in "X-57", so a parameter that starts with
    // four left still fits. Once one is refused, `left` stays put and the later ones are refused
    // too.
    if (left <= PARAMETER_ROOM) return;
    std::string text = letter + std::to_string(value);
    out += text;
    left -= static_cast<int>(text.size());
  };
  if (is_part_letter(comp.part)) add(comp.part, comp.part_size);
  if (comp.x != 0) add('X', comp.x);
  if (comp.y != 0) add('Y', comp.y);
  if (comp.width != WH_MAX) add('W', comp.width);
  if (comp.height != WH_MAX) add('H', comp.height);
  return 0;
}

// Counts from 1. A component runs from its two-byte character up to the next byte of 0xA1 or more:
// with "X5" after the first character and "W32" after the second, n = 2 gives offset 4 and length
// 5. Stray bytes before the first character are skipped.
std::optional<ComponentSpan> find_component(std::string_view list, int n) {
  if (n <= 0) return std::nullopt;
  int seen = 0;
  std::size_t i = 0;
  while (i < list.size()) {
    if (byte_at(list, i) >= CHARACTER_MIN && byte_at(list, i + 1) >= CHARACTER_MIN) {
      std::size_t end = i + 2;
      while (end < list.size() && byte_at(list, end) < CHARACTER_MIN) ++end;
      if (++seen == n) return ComponentSpan{i, end - i};
      i = end;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

int count_components(std::string_view list) {
  int n = 0;
  while (find_component(list, n + 1)) ++n;
  return n;
}

// Rewrites the text in its standard form even when it returns 0, putting in the default code if
// none leads the text.
int normalize_recipe(std::string& text) {
  std::string_view trimmed = qivo::trim_spaces(std::string_view(text));
  std::string out;
  std::string_view rest = trimmed;
  if (byte_at(trimmed, 0) >= CHARACTER_MIN && byte_at(trimmed, 1) >= CHARACTER_MIN) {
    out = trimmed.substr(0, 2);
    rest = trimmed.substr(2);
  } else {
    out = {static_cast<char>(DEFAULT_MADE_CODE >> 8), static_cast<char>(DEFAULT_MADE_CODE & 0xFF)};
  }
  out += ':';
  int formatted = 0;
  std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    std::string_view list = rest.substr(colon + 1);
    while (!list.empty() && list.front() == ' ') list.remove_prefix(1);
    // One budget for the whole list: each component gets what those before it left over, and one
    // whose source character no longer fits is dropped.
    int budget = COMPONENT_LIST_LIMIT;
    for (int n = 1;; ++n) {
      std::optional<ComponentSpan> span = find_component(list, n);
      if (!span) break;
      std::string piece(list.substr(span->offset, span->length));
      RecipeComponent comp;
      parse_component(piece, comp);
      clamp_component(comp);
      std::string canonical;
      if (format_component(canonical, comp, budget) != 0) continue;
      out += canonical;
      budget -= static_cast<int>(canonical.size());
      ++formatted;
    }
  }
  // Assigned last, because trimmed, rest and list are views into the old text.
  text = out;
  // Code, colon and a bare source make 5 bytes, so a single component without parameters gives 0;
  // with "X5" it is 7 bytes and gives 1.
  return formatted > 0 && text.size() >= 6 ? 1 : 0;
}

uint16_t made_code_of(std::string_view recipe) {
  return static_cast<uint16_t>(byte_at(recipe, 0) << 8 | byte_at(recipe, 1));
}

// A text that is too short is first filled up with zero bytes; whatever follows the code stays as
// it is.
void set_made_code(std::string& recipe, uint16_t code) {
  if (recipe.size() < 2) recipe.resize(2);
  recipe[0] = static_cast<char>(code >> 8);
  recipe[1] = static_cast<char>(code & 0xFF);
}

// The result is a view into `recipe`, valid as long as that text is; from_colon works alike but
// keeps the colon.
std::string_view component_list(std::string_view recipe) {
  std::size_t colon = recipe.find(':');
  return colon == std::string_view::npos ? std::string_view() : recipe.substr(colon + 1);
}

std::string_view from_colon(std::string_view recipe) {
  std::size_t colon = recipe.find(':');
  return colon == std::string_view::npos ? std::string_view() : recipe.substr(colon);
}

// Both bytes stay within 0xA1..0xFE: 0xB0A1 steps back to 0xAFFE, and the lowest code, 0xA1A1,
// returns itself.
uint16_t previous_made_code(uint16_t code) {
  uint8_t hi = static_cast<uint8_t>(code >> 8), lo = static_cast<uint8_t>(code);
  if (lo > CHARACTER_MIN) return static_cast<uint16_t>(code - 1);
  if (hi > CHARACTER_MIN) return static_cast<uint16_t>((hi - 1) << 8 | CODE_LAST);
  return code;
}

// The mirror case: 0xB0FE goes on to 0xB1A1, and 0xFEFE stays.
uint16_t next_made_code(uint16_t code) {
  uint8_t hi = static_cast<uint8_t>(code >> 8), lo = static_cast<uint8_t>(code);
  if (lo < CODE_LAST) return static_cast<uint16_t>(code + 1);
  if (hi < CODE_LAST) return static_cast<uint16_t>((hi + 1) << 8 | CHARACTER_MIN);
  return code;
}

}  // namespace charmaker
