#include "charmaker/made_file.h"

#include "charmaker/recipe.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace charmaker {
namespace {

constexpr char END_OF_TEXT = 0x1A;

// A pass that ran to the end leaves the stream in its end state, so that is cleared before the
// seek.
void rewind(pc::Stream& file) {
  file.clear_error();
  file.seek(0, pc::SeekFrom::start);
}

// Bytes from 0x80 up are left alone, so two-byte character codes come through unchanged.
void upper_case(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool write_whole(pc::Dos& dos, const std::string& path, const std::string& text) {
  std::unique_ptr<pc::Stream> out = pc::Stream::open(dos, path, "wb");
  if (!out) return false;
  bool whole = out->write(text.data(), text.size()) == text.size();
  // A failure reported only at the close counts too; a partial file is removed so that it can't be
  // taken for a whole one.
  if (out->close() != 0) whole = false;
  if (!whole) dos.remove(path);
  return whole;
}

}  // namespace

bool read_record_line(pc::Stream& file, std::string& line) {
  line.clear();
  int c = file.getc();
  // Only an end before the first byte returns false: an empty line, or a last line without a line
  // end, still counts as read.
  if (c == pc::Stream::END_OF_FILE) return false;
  // Bytes past the limit are still consumed, so the next call starts at the next line and not in
  // the rest of this one.
  for (; c != pc::Stream::END_OF_FILE && c != '\n'; c = file.getc())
    if (line.size() < RECORD_LINE_LIMIT) line += static_cast<char>(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool read_record(pc::Stream& file, std::string& recipe) {
  while (read_record_line(file, recipe)) {
    upper_case(recipe);
    if (normalize_recipe(recipe)) return true;
  }
  return false;
}

std::vector<std::string> read_all_records(pc::Stream& file) {
  rewind(file);
  std::vector<std::string> records;
  std::string recipe;
  while (read_record(file, recipe)) records.push_back(recipe);
  return records;
}

std::string collect_made_codes(pc::Stream& made_file) {
  std::string codes;
  for (const std::string& recipe : read_all_records(made_file)) {
    std::string code = recipe.substr(0, 2);
    bool seen = false;
    // Steps by whole pairs, so the second byte of one code and the first of the next can't pass
    // for a match.
    for (std::size_t i = 0; i + 1 < codes.size() && !seen; i += 2)
      seen = codes.compare(i, 2, code) == 0;
    if (!seen) codes += code;
  }
  return codes;
}

std::string rewritten_text(const std::vector<std::string>& records, int k,
                           const std::string& edited) {
  std::string replacement = edited;
  bool usable = normalize_recipe(replacement) == 1;
  std::string text;
  auto add = [&](const std::string& recipe) { text += recipe + "\r\n"; };
  for (std::size_t i = 0; i < records.size(); ++i) {
    // With three records and k = 2, a usable edit takes the second place and an unusable one
    // leaves two records; k = 0 matches no record and keeps all three.
    if (static_cast<int>(i) + 1 != k)
      add(records[i]);
    else if (usable)
      add(replacement);
  }
  // With three records, k = 4 and k = 9 both append the edit as the fourth.
  if (k > static_cast<int>(records.size()) && usable) add(replacement);
  text += END_OF_TEXT;
  return text;
}

MadeFile::MadeFile(pc::Dos& dos, std::string path, std::unique_ptr<pc::Stream> stream)
    : dos_(dos), path_(std::move(path)), stream_(std::move(stream)) {}

MadeFile::~MadeFile() {
  // The stream is null after a failed reopen.
  if (stream_) stream_->close();
}

std::unique_ptr<MadeFile> MadeFile::open(pc::Dos& dos, const std::string& path) {
  std::unique_ptr<pc::Stream> stream = pc::Stream::open(dos, path, "rb");
  if (!stream) {
    // Only a missing file is made anew: one that exists stays as it is.
    if (dos.get_attributes(path).ok()) return nullptr;
    pc::DosResult<uint16_t> created = dos.create(path);
    if (!created.ok()) return nullptr;
    dos.close(created.value);
    stream = pc::Stream::open(dos, path, "rb");
    if (!stream) return nullptr;
  }
  // The constructor is private, so std::make_unique can't call it.
  return std::unique_ptr<MadeFile>(new MadeFile(dos, path, std::move(stream)));
}

bool MadeFile::reopen() {
  if (stream_) stream_->close();
  stream_ = pc::Stream::open(dos_, path_, "rb");
  return stream_ != nullptr;
}

int MadeFile::load(int n, std::string& recipe) {
  rewind(*stream_);
  int count = 0;
  std::string record;
  while (read_record(*stream_, record)) {
    // When n is not reached, `recipe` keeps its old content.
    if (++count == n) {
      recipe = record;
      return -1;
    }
  }
  return count;
}

int MadeFile::find_matching(const std::string& recipe, std::string& found) {
  rewind(*stream_);
  int n = 0;
  std::string record;
  std::string_view wanted = from_colon(recipe);
  while (read_record(*stream_, record)) {
    ++n;
    // The sizes must agree as well, so the part before the colon may differ in its bytes but not
    // in its length.
    if (record.size() == recipe.size() && from_colon(record) == wanted) {
      found = record;
      return n;
    }
  }
  return 0;
}

int MadeFile::count() {
  std::string ignored;
  // The counter starts at 1, so 0 never matches and the pass runs through to the total.
  return load(0, ignored);
}

int MadeFile::save(int k, const std::string& edited) {
  std::string text = rewritten_text(read_all_records(*stream_), k, edited);
  std::string beside = qivo::set_extension(path_, "HZB", qivo::DotRule::last);
  std::string backup = qivo::set_extension(path_, "BAK", qivo::DotRule::last);
  std::string backup_work = qivo::set_extension(path_, "BA$", qivo::DotRule::last);
  if (!write_whole(dos_, beside, text)) return -1;
  stream_->close();
  stream_.reset();
  // The backup is a copy and each file replaces its old one in one step:
  // a whole made-character file stands under its name at every moment.
  if (qivo::copy_file_beside(dos_, backup, path_, backup_work) != qivo::COPY_OK ||
      dos_.rename_over(beside, path_) != 0) {
    dos_.remove(beside);
    reopen();
    return -1;
  }
  return reopen() ? 0 : -1;
}

}  // namespace charmaker
