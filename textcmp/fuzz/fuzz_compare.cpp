// The comparison engine on arbitrary bytes: two texts cut from the input,
// compared with small buffers (so that refills happen), must account for
// every significant character of each text exactly once, and decide the
// same with and without the index of the look-ahead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/detail/line_reader.h"
#include "common/textline.h"
#include "textcmp/compare_engine.h"

namespace {

class BytesText : public textcmp::LineSource {
 public:
  explicit BytesText(std::string text) : text_(std::move(text)) {}
  bool read_line(char* buffer) override {
    qivo::detail::LineInfo info;
    if (qivo::detail::read_line(buffer, *this, qivo::detail::LineEnds::document, &info) < 0)
      return false;
    for (int i = 0; i < info.stored; ++i) {
      if (buffer[i] == '\0') buffer[i] = 0x01;
    }
    qivo::expand_tabs(buffer, qivo::LINE_EXPANDED_MAX);
    qivo::normalize_gb_blanks(buffer);
    return true;
  }
  int get() { return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_++]) : -1; }
  bool unread(int n) {
    pos_ -= static_cast<size_t>(n);
    return true;
  }
  bool can_step_back() const { return true; }
  bool failed() const { return false; }

 private:
  std::string text_;
  size_t pos_ = 0;
};

class Counts : public textcmp::CompareView {
 public:
  void show_step(textcmp::StepKind kind, const uint8_t* pos1, const uint8_t* pos2) override {
    ++by_kind[static_cast<int>(kind)];
    const uint8_t* p = kind == textcmp::StepKind::EXTRA ? pos2 : pos1;
    trace = (trace ^ (static_cast<uint64_t>(kind) << 16 | p[0])) * 1099511628211u;
  }
  void passed(int, const uint8_t* from, const uint8_t* to, bool) override {
    if (from >= to) std::abort();
  }
  void text1_moved(long, long) override {}
  long by_kind[4] = {0, 0, 0, 0};
  uint64_t trace = 14695981039346656037u;  // the steps, hashed
};

constexpr int HALF = 7000;

// One comparer for the whole run, reset for every pair: making one anew
// clears the two 64K-entry tables of each text's index, most of the time a
// small input took.
textcmp::Comparer& shared_comparer() {
  static BytesText none1(""), none2("");
  static Counts no_view;
  static textcmp::Comparer comparer(none1, none2, no_view, {}, HALF);
  return comparer;
}

Counts compare(const std::string& a, const std::string& b, textcmp::CompareOptions options,
               bool walk_only = false) {
  BytesText t1(a), t2(b);
  Counts counts;
  options.step = textcmp::step_for(options.step, HALF);
  textcmp::Comparer& comparer = shared_comparer();
  comparer.reset(t1, t2, counts, options);
  if (walk_only) comparer.walk_without_index();
  if (comparer.compare_texts() != static_cast<uint32_t>(counts.by_kind[0])) std::abort();
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  textcmp::CompareOptions options;
  options.ignore_blanks = (data[0] & 1) == 0;
  options.first_run_only = (data[0] & 2) != 0;
  const size_t cut = std::min<size_t>(size - 3, (size_t{data[1]} << 8 | data[2]));
  const std::string a(reinterpret_cast<const char*>(data) + 3, cut);
  const std::string b(reinterpret_cast<const char*>(data) + 3 + cut, size - 3 - cut);
  const Counts both = compare(a, b, options);
  // The index of the look-ahead changes nothing (the walk it stands for is
  // slow on large inputs that differ everywhere).
  if (size < 4096 && compare(a, b, options, true).trace != both.trace) std::abort();
  const long significant1 = compare(a, "", options).by_kind[1];
  const long significant2 = compare("", b, options).by_kind[3];
  if (both.by_kind[0] + both.by_kind[1] != significant1) std::abort();
  if (both.by_kind[0] + both.by_kind[3] != significant2) std::abort();
  return 0;
}
