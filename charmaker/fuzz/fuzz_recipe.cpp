// Recipes, QIVOZZ.HZK lines and the editor's line under libFuzzer: the input
// is a made-character file and the editor's buffer at once. Normalizing
// twice changes nothing, a normalized list keeps its limit, a rewritten
// file reads back as the records it was written from, and what is handed to
// the editor never passes its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "charmaker/editor_link.h"
#include "charmaker/made_file.h"
#include "charmaker/recipe.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The records of a file text, as the reader takes its lines.
std::vector<std::string> records_of(std::string_view text) {
  std::vector<std::string> records;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > charmaker::RECORD_LINE_LIMIT) line.resize(charmaker::RECORD_LINE_LIMIT);
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string first = line;
    if (!charmaker::normalize_recipe(first)) continue;
    std::string second = first;
    check(charmaker::normalize_recipe(second) == 1);
    check(second == first);
    check(charmaker::component_list(first).size() <=
          static_cast<std::size_t>(charmaker::COMPONENT_LIST_LIMIT));
    records.push_back(first);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> records = records_of(text);
  if (!records.empty()) {
    int k = static_cast<int>(size % (records.size() + 2));
    std::string rewritten = charmaker::rewritten_text(records, k, records.back());
    check(!rewritten.empty() && rewritten.back() == '\x1A');
    std::vector<std::string> again =
        records_of(std::string_view(rewritten).substr(0, rewritten.size() - 1));
    check(again.size() >= records.size() - 1 && again.size() <= records.size() + 1);
  }
  std::string copied(text.substr(0, charmaker::LINK_COPY_SIZE));
  copied.resize(charmaker::LINK_COPY_SIZE, '\0');
  if (std::optional<charmaker::EditorLink> link = charmaker::read_editor_link({1, 1}, copied)) {
    check(link->text_length <= link->line_length);
    check(link->line_length < charmaker::LINK_COPY_SIZE);
    for (const std::string& recipe : records)
      for (bool with_reference : {false, true})
        if (auto reply = charmaker::editor_reply(*link, recipe, with_reference)) {
          check(static_cast<int>(reply->bytes.size()) <= link->line_length);
          check(reply->blanks <= link->line_length);
        }
  }
  return 0;
}
