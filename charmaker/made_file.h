// QIVOZZ.HZK, the user's made characters: one recipe a line, CR LF line
// ends, one 0x1A after a rewrite. Lines are read bounded, upper-cased and
// normalized; a line that is not usable is skipped and does not count.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace charmaker {

inline constexpr const char* MADE_FILE_NAME = "QIVOZZ.HZK";
// A line is cut to this many bytes when read.
inline constexpr int RECORD_LINE_LIMIT = 163;

// The made codes of every usable recipe of the file, read from its start,
// each code once, in file order, as a list of code pairs.
std::string collect_made_codes(pc::Stream& made_file);

// One line without its line end, cut to RECORD_LINE_LIMIT bytes (the rest
// of a longer line is skipped); false at the end of the file.
bool read_record_line(pc::Stream& file, std::string& line);
// The next usable record, upper-cased and normalized; false at the end.
bool read_record(pc::Stream& file, std::string& recipe);
// Every usable record from the file's start.
std::vector<std::string> read_all_records(pc::Stream& file);

// The file's text after record k (from 1) is replaced by `edited`, or
// dropped when `edited` is not usable; beyond the last record a usable
// `edited` is appended. Every record normalized, CR LF, a final 0x1A.
std::string rewritten_text(const std::vector<std::string>& records, int k,
                           const std::string& edited);

// The open made-character file of a run.
class MadeFile {
 public:
  // Opens `path`, creating it empty when it does not exist; nothing when
  // it can be neither opened nor created.
  static std::unique_ptr<MadeFile> open(pc::Dos& dos, const std::string& path);
  ~MadeFile();

  const std::string& path() const { return path_; }
  pc::Stream& stream() { return *stream_; }

  // Record n (from 1) into `recipe`: -1 when it exists, else the number of
  // records.
  int load(int n, std::string& recipe);
  // The first record whose text equals `recipe` from its colon on, with its
  // number; 0 when there is none.
  int find_matching(const std::string& recipe, std::string& found);
  int count();

  // Rewrites the file with record k replaced by `edited`. The new text goes
  // into the file with the extension HZB beside it and only a whole one
  // takes the old file's place; the old file stays as QIVOZZ.BAK. 0 on
  // success; otherwise nothing changed and the old file is still in use.
  int save(int k, const std::string& edited);

 private:
  MadeFile(pc::Dos& dos, std::string path, std::unique_ptr<pc::Stream> stream);
  bool reopen();

  pc::Dos& dos_;
  std::string path_;
  std::unique_ptr<pc::Stream> stream_;
};

}  // namespace charmaker
