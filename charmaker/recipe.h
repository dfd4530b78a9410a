// The recipe of a made character: its code, a colon and the component list,
// each component a source character with optional parameters (part letter
// and size, X, Y, W, H). The same text is a line of QIVOZZ.HZK and the
// string the font service composes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace charmaker {

// Code of a new made character: unassigned in GB2312 row 55.
inline constexpr uint16_t DEFAULT_MADE_CODE = 0xD7FE;
// Bytes of a normalized component list.
inline constexpr int COMPONENT_LIST_LIMIT = 160;

// The made code, a colon, the component list.
using MadeCharRecipe = std::string;

struct RecipeComponent {
  std::string source;  // two bytes
  int width = 64;
  int height = 64;
  int x = 0;
  int y = 0;
  char part = 'A';     // A (whole), U, D, L or R
  int part_size = 16;  // its sign is the stroke-joining switch
};

// Where a component stands in a list: byte offset and length.
struct ComponentSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Defaults, then the source character (two bytes of 0xA0 or more) and the
// parameters up to the end or the next byte above 0xA0. The text after the
// source character is upper-cased in place. Always 0.
int parse_component(std::string& text, RecipeComponent& comp);
int parse_component(std::string_view text, RecipeComponent& comp);
// Brings every field into its range.
void clamp_component(RecipeComponent& comp);
// The part size after + or - n (step +n or -n): its magnitude moves by the
// step and stays within its range; its sign, the stroke-joining switch,
// stays as it was.
int step_part_size(int part_size, int step);
// The canonical text within `budget` bytes; -1 (and an empty text) for a
// bad source character or a budget below 2, else 0.
int format_component(std::string& out, const RecipeComponent& comp, int budget);
// The n-th component (from 1) of a component list, counted at its source
// character; nothing for n <= 0 or when there are fewer.
std::optional<ComponentSpan> find_component(std::string_view list, int n);
// Number of components of a list.
int count_components(std::string_view list);
// Rewrites a recipe in canonical form; 1 when it is usable, else 0.
int normalize_recipe(std::string& text);

// The made code of a recipe (its first two bytes).
uint16_t made_code_of(std::string_view recipe);
void set_made_code(std::string& recipe, uint16_t code);
// The component list: what follows the first colon (empty without one).
std::string_view component_list(std::string_view recipe);
// The text from the first colon on.
std::string_view from_colon(std::string_view recipe);
// The neighbour codes of the made-code keys within 0xA1A1..0xFEFE, the
// second byte wrapping between 0xA1 and 0xFE; the same code at the ends.
uint16_t previous_made_code(uint16_t code);
uint16_t next_made_code(uint16_t code);

}  // namespace charmaker
