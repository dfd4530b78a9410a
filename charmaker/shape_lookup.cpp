// Shape lookups: decomposition records, variant pairs, the leaves of a
// record, the characters containing a component (grouped by the target
// they contain), the characters combining two components.
#include <algorithm>

#include "charmaker/hz_data_file.h"

namespace charmaker {
namespace {

using formats::HZ_CHARACTER_COUNT;

// The shape set's parts of the area (the target list has a budget of its
// own).
constexpr size_t GROUP_COUNTERS_AT = 0;
constexpr size_t VARIANTS_AT = GROUP_COUNTERS_AT + GROUP_COUNTERS_SIZE;
// Keeps the variant table, at its largest, out of the bytes budgeted for the target list.
static_assert(VARIANTS_AT + formats::VARIANT_READ_LIMIT <= TABLE_AREA_SIZE - TARGET_LIST_SIZE);

// Pseudo-components name pseudo-components; a damaged file may make them
// name each other in a ring, or name one shape twice at every level. The
// real data nest a few levels and read a few dozen records per expansion.
constexpr int NESTING_LIMIT = 32;
// Needed beside the depth limit: two names per level over 32 levels would allow about 2^32 reads.
// One allowance is shared by a whole expansion.
constexpr int EXPANSION_READ_LIMIT = 512;

bool is_blank(std::string_view code) {
  return code.size() < 2 || code[0] == ' ' || code[1] == ' ';
}

bool is_character(std::string_view code) {
  const int index = char_index(code);
  return index >= 0 && index < CHARACTER_COUNT;
}

bool is_pseudo_component(std::string_view code) {
  return char_index(code) >= PSEUDO_COMPONENT_BASE;
}

// The byte offset of `code` among the codes from `from` on, or npos.
size_t find_code(std::string_view codes, size_t from, std::string_view code) {
  // Steps by whole codes, so the second byte of one code and the first of the next are not taken
  // for a match. `from` must lie on a code boundary.
  for (size_t i = from; i + 2 <= codes.size(); i += 2) {
    if (codes.substr(i, 2) == code) return i;
  }
  return std::string_view::npos;
}

}  // namespace

// Fills area_ with the variant pairs and marks it as the shape set. It also empties targets_, so a
// search must call it before building its targets.
void HzDataFile::load_shape_set() {
  if (loaded_ == TableSet::shape) return;
  area_.fill(0);
  variant_pairs_ = layout_.variant_pair_count();
  const auto bytes = static_cast<size_t>(variant_pairs_) * formats::VARIANT_PAIR_SIZE;
  // After a failed read the set still counts as loaded, with no pairs: lookups then find no
  // variant, and the read is not tried again while the set stays loaded.
  if (!read_at(layout_.variants, std::span(area_).subspan(VARIANTS_AT, bytes))) variant_pairs_ = 0;
  targets_ = {};
  loaded_ = TableSet::shape;
}

// Goes to the file on each call, which is why the expansions ration their reads. Nothing comes
// back for an index outside the stored records or for a failed read.
std::optional<DecompositionRecord> HzDataFile::read_record(int index) {
  if (index < 0 || index >= layout_.record_count()) return std::nullopt;
  std::array<uint8_t, formats::RECORD_SIZE> stored{};
  if (!read_at(layout_.records + static_cast<uint32_t>(index) * formats::RECORD_SIZE, stored)) {
    return std::nullopt;
  }
  const formats::DecodedRecord decoded = formats::decode_record(stored);
  auto code = [&](size_t at) {
    return std::string{static_cast<char>(decoded.bytes[at]),
                       static_cast<char>(decoded.bytes[at + 1])};
  };
  return DecompositionRecord{code(0), code(2), decoded.marked};
}

// A pair works in both directions, and the first pair naming the code wins.
std::optional<std::string> HzDataFile::variant_of(std::string_view code) {
  if (code.size() < 2) return std::nullopt;
  load_shape_set();
  for (int pair = 0; pair < variant_pairs_; ++pair) {
    const auto* bytes = area_.data() + VARIANTS_AT + static_cast<size_t>(pair) * 4;
    const std::string first{static_cast<char>(bytes[0]), static_cast<char>(bytes[1])};
    const std::string second{static_cast<char>(bytes[2]), static_cast<char>(bytes[3])};
    if (code.substr(0, 2) == first) return second;
    if (code.substr(0, 2) == second) return first;
  }
  return std::nullopt;
}

// Groups 0 and 1 have two-byte counters, low byte first; the others have one byte each, so group 2
// is at byte 4 and group 5 at byte 7.
int HzDataFile::group_count(int group) const {
  if (group < 2) {
    const size_t at = GROUP_COUNTERS_AT + static_cast<size_t>(group) * 2;
    return area_[at] | area_[at + 1] << 8;
  }
  return area_[GROUP_COUNTERS_AT + 4 + static_cast<size_t>(group - 2)];
}

void HzDataFile::count_in_group(int group) {
  if (group < 2) {
    const size_t at = GROUP_COUNTERS_AT + static_cast<size_t>(group) * 2;
    const int count = group_count(group) + 1;
    area_[at] = static_cast<uint8_t>(count & 0xFF);
    area_[at + 1] = static_cast<uint8_t>(count >> 8 & 0xFF);
  } else {
    // One byte is enough only because add_candidate checks SHAPE_GROUP_LIMIT before it counts.
    ++area_[GROUP_COUNTERS_AT + 4 + static_cast<size_t>(group - 2)];
  }
}

// Puts one code into the list at a cost of two budget bytes. A mode of 0 or more is a group
// number, AFTER_ANCHOR means directly behind the code at `anchor`, and anything else appends. A
// short code, a spent budget, a duplicate or a full group leaves the list as it was.
void HzDataFile::add_candidate(CandidateList& list, std::string_view code, size_t base, int mode,
                               size_t anchor) {
  if (code.size() < 2 || list.budget < 2) return;
  code = code.substr(0, 2);
  std::string& codes = list.codes;
  // Only codes from `base` on count as duplicates; what stands before it may be repeated.
  if (find_code(codes, base, code) != std::string_view::npos) return;
  size_t at = codes.size();
  if (mode >= 0) {
    // Groups are runs from the anchor on, group 0 first; a group past the
    // second takes SHAPE_GROUP_LIMIT codes.
    const int groups = (GROUP_COUNTERS_SIZE - 4) + 2;
    if (mode >= groups || (mode >= 2 && group_count(mode) >= SHAPE_GROUP_LIMIT)) return;
    size_t behind = 0;
    // Adding up the groups to `mode` inclusive gives the end of its own run. With counts 2, 1 and
    // 3, a code for group 1 goes to anchor + 6, ahead of group 2.
    for (int g = 0; g <= mode; ++g) behind += static_cast<size_t>(group_count(g)) * 2;
    at = std::min(anchor + behind, codes.size());
    // Must follow the sum above: counted earlier, the new code would land one place inside the
    // next group.
    count_in_group(mode);
  } else if (mode == AFTER_ANCHOR) {
    at = std::min(anchor + 2, codes.size());
  }
  codes.insert(at, code);
  list.budget -= 2;
}

void HzDataFile::add_to_targets(std::string_view code, int mode, std::string_view anchor) {
  size_t at = targets_.codes.size();
  if (mode == AFTER_ANCHOR) {
    // With a variant partner the list begins with the code and its partner:
    // the anchor is looked for behind the code, so that the two stay first.
    const size_t from =
        !targets_.codes.empty() && variant_of(std::string_view(targets_.codes).substr(0, 2)) ? 2
                                                                                             : 0;
    const size_t found = find_code(targets_.codes, from, anchor);
    // When the anchor is the first code of a list with a partner, the search from 2 misses it and
    // the new code goes to the end. `at` is then npos, which appending does not use.
    if (found == std::string_view::npos) mode = APPEND;
    at = found;
  }
  add_candidate(targets_, code, 0, mode, at);
}

void HzDataFile::leaf_components(CandidateList& list, size_t base,
                                 const DecompositionRecord& record) {
  load_shape_set();
  int reads_left = EXPANSION_READ_LIMIT;
  leaf_components_at(list, base, record, 0, reads_left);
}

// Characters are added as they are. A pseudo-component is replaced by its variant partner if it
// has one, otherwise by the leaves of its own record; once a limit is reached it is left out.
void HzDataFile::leaf_components_at(CandidateList& list, size_t base,
                                    const DecompositionRecord& record, int depth, int& reads_left) {
  for (const std::string& code : {record.first, record.second}) {
    if (is_blank(code)) continue;
    if (is_character(code)) {
      add_candidate(list, code, base, APPEND, 0);
    } else if (is_pseudo_component(code)) {
      if (const auto partner = variant_of(code)) {
        add_candidate(list, *partner, base, APPEND, 0);
      } else if (depth < NESTING_LIMIT && reads_left > 0) {
        --reads_left;
        if (const auto own = read_record(char_index(code))) {
          leaf_components_at(list, base, *own, depth + 1, reads_left);
        }
      }
    }
  }
}

// Finds the characters made of `code` in three steps: the code and its variant become targets,
// pseudo-components built from targets join them, and then each character's record is compared
// with the targets. A target's place in targets_ is the group of its characters, so direct matches
// come first.
void HzDataFile::shape_search(CandidateList& list, size_t base, std::string_view code) {
  if (is_blank(code)) return;
  load_shape_set();
  const std::string searched(code.substr(0, 2));
  targets_ = {std::string(), TARGET_LIST_SIZE};
  add_to_targets(searched, APPEND, {});
  // The partner goes second and so owns group 1, the other group with a two-byte counter.
  if (const auto partner = variant_of(searched)) add_to_targets(*partner, APPEND, {});

  // Closure: the pseudo-components made of a target are targets too.
  std::vector<std::string> looked_at;
  for (size_t i = 0; i < targets_.codes.size(); i += 2)
    looked_at.push_back(targets_.codes.substr(i, 2));
  const int pseudo_count = layout_.pseudo_component_count();
  // Each round looks only at the targets the last one added. It ends because add_candidate refuses
  // duplicates, so even pseudo-components naming each other are taken once.
  while (!looked_at.empty()) {
    std::vector<std::string> added;
    for (int k = 0; k < pseudo_count && targets_.budget >= 2; ++k) {
      const auto record = read_record(PSEUDO_COMPONENT_BASE + k);
      if (!record) break;
      const std::string name = index_to_code(PSEUDO_COMPONENT_BASE + k);
      for (const std::string& target : looked_at) {
        if (target != record->first && target != record->second) continue;
        for (const auto& extra : {std::optional<std::string>(name), variant_of(name)}) {
          if (!extra) continue;
          // The length tells whether the code was really added; a refused one must not be looked
          // at again.
          const size_t before = targets_.codes.size();
          add_to_targets(*extra, AFTER_ANCHOR, target);
          if (targets_.codes.size() != before) added.push_back(*extra);
        }
      }
    }
    looked_at = std::move(added);
  }

  // The characters made of a target, grouped by the target's place.
  std::fill_n(area_.begin() + GROUP_COUNTERS_AT, GROUP_COUNTERS_SIZE, uint8_t{0});
  // Codes already in the list stay in front: the group runs are measured from here.
  const size_t output_start = list.codes.size();
  for (int c = 0; c < HZ_CHARACTER_COUNT && list.budget >= 2; ++c) {
    const auto record = read_record(c);
    if (!record) break;
    // There is no break after a match: a character made of two targets stays in the earlier group,
    // as the second attempt is a duplicate. If the earlier group was full, the later one can still
    // take it.
    for (size_t t = 0; t + 2 <= targets_.codes.size(); t += 2) {
      const std::string_view target = std::string_view(targets_.codes).substr(t, 2);
      if (target == record->first || target == record->second) {
        // Two bytes per target: the one at byte 6 is group 3.
        add_candidate(list, index_to_code(c), base, static_cast<int>(t / 2), output_start);
      }
    }
  }
}

std::string HzDataFile::full_components(std::string_view code) {
  int reads_left = EXPANSION_READ_LIMIT;
  return full_components(code, reads_left);
}

std::string HzDataFile::full_components(std::string_view code, int& reads_left) {
  load_shape_set();
  std::string out;
  int own = std::min(reads_left, EXPANSION_READ_LIMIT);
  const int before = own;
  full_components_at(code, out, 0, own);
  reads_left -= before - own;
  return out;
}

// Writes each character part, then that part's own parts, then its variant and the variant's
// parts. Intermediate characters and repeats are kept, unlike in leaf_components. An unmarked
// record contributes nothing.
void HzDataFile::full_components_at(std::string_view code, std::string& out, int depth,
                                    int& reads_left) {
  if (depth >= NESTING_LIMIT || out.size() >= COMPONENT_LIST_SIZE || reads_left <= 0) return;
  --reads_left;
  const auto record = read_record(char_index(code));
  if (!record || !record->marked) return;
  for (const std::string& part : {record->first, record->second}) {
    if (out.size() + 2 > COMPONENT_LIST_SIZE) return;
    if (is_blank(part)) continue;
    if (is_character(part)) out += part;
    full_components_at(part, out, depth + 1, reads_left);
    if (const auto partner = variant_of(part)) {
      if (is_character(*partner) && out.size() + 2 <= COMPONENT_LIST_SIZE) out += *partner;
      full_components_at(*partner, out, depth + 1, reads_left);
    }
  }
}

std::string HzDataFile::combine_search(std::string_view set_a, std::string_view set_b) {
  load_shape_set();
  std::string out;
  int reads_left = COMBINE_READ_LIMIT;
  combine_reads_ = 0;
  search_cut_ = false;
  for (int c = 0; c < HZ_CHARACTER_COUNT && out.size() <= COMBINE_OUTPUT_LIMIT; ++c) {
    if (reads_left <= 0) {
      search_cut_ = true;
      break;
    }
    const std::string character = index_to_code(c);
    const int before = reads_left;
    std::string parts = full_components(character, reads_left);
    combine_reads_ += before - reads_left;
    size_t from_a = std::string_view::npos;
    for (size_t i = 0; i + 2 <= parts.size(); i += 2) {
      if (find_code(set_a, 0, std::string_view(parts).substr(i, 2)) != std::string_view::npos) {
        from_a = i;
        break;
      }
    }
    if (from_a == std::string_view::npos) continue;
    parts.replace(from_a, 2, "  ");
    for (size_t i = 0; i + 2 <= parts.size(); i += 2) {
      if (find_code(set_b, 0, std::string_view(parts).substr(i, 2)) != std::string_view::npos) {
        out += character;
        break;
      }
    }
  }
  return out;
}

}  // namespace charmaker
