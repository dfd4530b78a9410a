// The lookups of hz_data.h over an open QIVOHZ.DAT. The tables the lookups
// keep in memory form two sets in one 1080-byte area, only one of them
// loaded at a time (each lookup loads the set it needs); decomposition
// records and the reading table are read from the file as they are needed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charmaker/hz_data.h"
#include "formats/qivohz.h"

namespace charmaker {

inline constexpr int TABLE_AREA_SIZE = 1080;
// The shape set's parts of the area.
inline constexpr int TARGET_LIST_SIZE = 512;
inline constexpr int GROUP_COUNTERS_SIZE = 258;
inline constexpr int SHAPE_GROUP_LIMIT = 40;  // codes per group from group 2 on
inline constexpr int COMBINE_OUTPUT_LIMIT = 1200;
// A combination search expands every character: over the shipped QIVOHZ.DAT
// that reads about 470 000 records. Records that name each other in rings
// cost each of the 6768 characters its whole expansion budget of 512 (3.5
// million reads, up to a minute): the search as a whole has a budget too,
// twice what the real data need.
inline constexpr int COMBINE_READ_LIMIT = 1000000;
inline constexpr int SYLLABLE_NUMBER_LIMIT = 8;
// What one component list may hold (the picker's operand lists).
inline constexpr size_t COMPONENT_LIST_SIZE = 2000;
// The read buffers of the open file.
inline constexpr uint32_t READ_BLOCK_SIZE = 256;
inline constexpr size_t READ_BLOCK_COUNT = 16;

// Where add_candidate puts a code.
inline constexpr int APPEND = -1;
inline constexpr int AFTER_ANCHOR = -2;  // any other value >= 0 is a group number

class HzDataFile : public HzData {
 public:
  HzDataFile(pc::Dos& dos, uint16_t handle, const formats::QivohzLayout& layout);
  ~HzDataFile() override;
  HzDataFile(const HzDataFile&) = delete;
  HzDataFile& operator=(const HzDataFile&) = delete;

  std::string code_to_pinyin(std::string_view syllable_code) override;
  std::string char_readings(std::string_view code) override;
  std::string pinyin_to_codes(std::string_view pinyin) override;
  std::string codes_to_chars(std::string_view syllable_codes) override;

  std::optional<DecompositionRecord> read_record(int index) override;
  std::optional<std::string> variant_of(std::string_view code) override;
  void leaf_components(CandidateList& list, size_t base,
                       const DecompositionRecord& record) override;
  void shape_search(CandidateList& list, size_t base, std::string_view code) override;
  std::string combine_search(std::string_view set_a, std::string_view set_b) override;
  bool last_search_cut() const override { return search_cut_; }
  // The records the last combination search read.
  int combine_reads() const { return combine_reads_; }

  // Every component of a marked record's code, down to its leaves and
  // through variant partners; empty for an unmarked record.
  std::string full_components(std::string_view code);
  // The same within `reads_left` record reads (and the expansion's own
  // budget), which it lowers by the reads it made.
  std::string full_components(std::string_view code, int& reads_left);

 private:
  enum class TableSet { none, pinyin, shape };

  bool read_at(uint32_t offset, std::span<uint8_t> bytes);
  void load_pinyin_set();
  void load_shape_set();

  // pinyin set
  std::string syllable_code(int number) const;
  int reading_of(int index);
  std::vector<formats::PolyphoneEntry> polyphones();
  void append_characters_of(int number, std::string& out);

  // shape set
  int group_count(int group) const;
  void count_in_group(int group);
  void add_candidate(CandidateList& list, std::string_view code, size_t base, int mode,
                     size_t anchor);
  void add_to_targets(std::string_view code, int mode, std::string_view anchor);
  void leaf_components_at(CandidateList& list, size_t base, const DecompositionRecord& record,
                          int depth, int& reads_left);
  void full_components_at(std::string_view code, std::string& out, int depth, int& reads_left);

  pc::Dos& dos_;
  uint16_t handle_;
  formats::QivohzLayout layout_;
  std::array<uint8_t, TABLE_AREA_SIZE> area_{};
  TableSet loaded_ = TableSet::none;
  formats::SyllableStrings strings_;  // parsed from the pinyin set
  CandidateList targets_;             // the target list, TARGET_LIST_SIZE bytes at most
  bool search_cut_ = false;
  int combine_reads_ = 0;
  int variant_pairs_ = 0;
  struct ReadBlock {
    std::array<uint8_t, READ_BLOCK_SIZE> bytes{};
    uint32_t start = 0;
    uint32_t length = 0;  // 0: empty
  };
  std::array<ReadBlock, READ_BLOCK_COUNT> blocks_{};
  size_t next_block_ = 0;
};

}  // namespace charmaker
