#include "pc/shell/command.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bios/video.h"
#include "pc/display/display.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/host/host_process.h"
#include "pc/host/hostio.h"
#include "pc/host/terminal_session.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/shell/line_editor.h"

namespace pc {
namespace {

std::string upper(std::string_view s) {
  return dos_upper(s);
}

// The length of the text without an unfinished UTF-8 character at its end.
size_t utf8_complete_prefix(std::string_view text) {
  // Steps back over at most three continuation bytes to the lead byte, whose value tells how long
  // the character should be. For 61 62 E4 BD the lead E4 needs three bytes and has two, so the
  // answer is 2.
  size_t n = text.size();
  size_t back = 0;
  while (back < 3 && back < n && (static_cast<unsigned char>(text[n - 1 - back]) & 0xC0) == 0x80)
    ++back;
  // Nothing but continuation bytes, or an empty text: there is no lead byte to look at, and
  // indexing for it would run off the front.
  if (back == n) return n;
  unsigned char lead = static_cast<unsigned char>(text[n - 1 - back]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return need > back + 1 ? n - 1 - back : n;
}

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

// One parsed command line: the command word, its tail (with the leading
// delimiter, as DOS passes it) and the redirections.
struct CommandLine {
  // An empty input or output means that side is not redirected; append matters only together with
  // output.
  std::string word;
  std::string tail;
  std::string input;
  std::string output;
  bool append = false;
};

// Takes the redirections out of a line; a quoted text keeps its '<' and '>'.
CommandLine parse_line(std::string_view line) {
  // Works in two passes: the first moves redirections out and collects everything else in rest,
  // the second splits rest into word and tail. DIR >A.TXT /W gives the output A.TXT, the word DIR
  // and a tail holding /W. A later redirection of the same direction replaces an earlier one.
  CommandLine c;
  std::string rest;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    unsigned char u = static_cast<unsigned char>(ch);
    // A byte from 80h up is copied with the byte after it, so the second half of a double-byte
    // character is never tested as syntax.
    if (u >= 0x80 && i + 1 < line.size()) {
      rest.push_back(ch);
      rest.push_back(line[++i]);
      continue;
    }
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == '>' || ch == '<')) {
      bool out = ch == '>';
      bool append = out && i + 1 < line.size() && line[i + 1] == '>';
      if (append) ++i;
      size_t j = i + 1;
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      size_t start = j;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '>' &&
             line[j] != '<' && line[j] != '|') {
        // The second byte of a double-byte character can equal '|', which would otherwise cut the
        // file name short.
        if (static_cast<unsigned char>(line[j]) >= 0x80 && j + 1 < line.size()) ++j;
        ++j;
      }
      std::string target(line.substr(start, j - start));
      if (out) {
        c.output = target;
        c.append = append;
      } else {
        c.input = target;
      }
      // The loop's own ++i then lands on the first character after the file name.
      i = j - 1;
      continue;
    }
    rest.push_back(ch);
  }
  size_t a = rest.find_first_not_of(" \t");
  if (a == std::string::npos) return c;
  // A command word in quotes is the text inside them.
  if (rest[a] == '"') {
    size_t i = a + 1;
    for (; i < rest.size(); ++i) {
      if (static_cast<unsigned char>(rest[i]) >= 0x80 && i + 1 < rest.size()) {
        c.word.push_back(rest[i]);
        c.word.push_back(rest[++i]);
      } else if (rest[i] != '"') {
        c.word.push_back(rest[i]);
      } else if (i + 1 < rest.size() && rest[i + 1] == '"') {
        c.word.push_back('"');
        ++i;
      } else {
        break;
      }
    }
    // The tail starts after the closing quote. Without a closing quote the word has taken the rest
    // of the line and the tail is empty.
    c.tail = i < rest.size() ? rest.substr(i + 1) : "";
    while (!c.tail.empty() && (c.tail.back() == ' ' || c.tail.back() == '\t')) c.tail.pop_back();
    return c;
  }
  // The delimiter that ends the word stays in the tail, so DIR/W gives DIR and /W with no blank
  // between them.
  size_t b = a;
  while (b < rest.size()) {
    char ch = rest[b];
    if (ch == ' ' || ch == '\t' || ch == '/' || ch == ',' || ch == ';' || ch == '=' || ch == '+')
      break;
    if (static_cast<unsigned char>(ch) >= 0x80 && b + 1 < rest.size()) ++b;
    ++b;
  }
  // "CD\" and "CD.." are commands with an argument, as DOS reads them.
  std::string word = rest.substr(a, b - a);
  std::string uw = upper(word);
  for (const char* internal : {"CD", "CHDIR", "MD", "MKDIR", "RD", "RMDIR", "ECHO"}) {
    size_t n = std::strlen(internal);
    // The name must be followed directly by '\' or '.', so CD\DOS is split into CD and \DOS while
    // CDPLAY stays one word.
    if (uw.size() > n && uw.compare(0, n, internal) == 0 && (uw[n] == '\\' || uw[n] == '.')) {
      b = a + n;
      word = rest.substr(a, n);
      break;
    }
  }
  c.word = word;
  c.tail = rest.substr(b);
  while (!c.tail.empty() && (c.tail.back() == ' ' || c.tail.back() == '\t')) c.tail.pop_back();
  return c;
}

// The words of a tail as the internal commands take them. A text in double
// quotes is one word without its quotes, separators and switches inside it
// included; two quotes in a row inside it stand for one quote. So a file name
// handed over in quotes (by EACHDO) is never read as anything but a name.
std::vector<std::string> words_of(std::string_view tail) {
  std::vector<std::string> words;
  std::string current;
  bool quoted = false;
  bool had_quotes = false;
  auto finish = [&] {
    // had_quotes lets an empty pair of quotes through as an empty word, where plain separators in
    // a row add nothing.
    if (!current.empty() || had_quotes) words.push_back(current);
    current.clear();
    had_quotes = false;
  };
  for (size_t i = 0; i < tail.size(); ++i) {
    char ch = tail[i];
    if (static_cast<unsigned char>(ch) >= 0x80 && i + 1 < tail.size()) {
      current.push_back(ch);
      current.push_back(tail[++i]);
      continue;
    }
    if (ch == '"') {
      if (quoted && i + 1 < tail.size() && tail[i + 1] == '"') {
        current.push_back('"');
        ++i;
        continue;
      }
      quoted = !quoted;
      had_quotes = true;
      continue;
    }
    if (quoted) {
      current.push_back(ch);
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == ',' || ch == ';' || ch == '=') {
      finish();
      continue;
    }
    // A slash begins a new word even without a blank before it: A.TXT/B gives A.TXT and /B, and
    // /W/B gives two switches.
    if (ch == '/' && (!current.empty() || had_quotes)) finish();
    current.push_back(ch);
  }
  finish();
  return words;
}

// The words of a tail with their quotes kept, as batch parameters: a quoted
// name stays quoted when %1 puts it into a line that is read again.
std::vector<std::string> raw_words_of(std::string_view tail) {
  std::vector<std::string> words;
  std::string current;
  bool quoted = false;
  for (char ch : tail) {
    // Two quotes in a row switch the state twice and so leave it as it was, which keeps a doubled
    // quote inside its word.
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == ' ' || ch == '\t')) {
      if (!current.empty()) words.push_back(current);
      current.clear();
      continue;
    }
    current.push_back(ch);
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

// DIR /W: names in columns of 15, five to a line.
constexpr size_t WIDE_COLUMN = 15;
constexpr size_t WIDE_COLUMNS = 5;
// TYPE and COPY move data in blocks as large as one DOS read may ask for
// (a 16-bit count), rounded to whole 4 KiB pages.
constexpr size_t TRANSFER_BLOCK = 0xF000;
// The longest line the prompt takes, as DOS's buffered input did.
constexpr size_t CONSOLE_LINE_LIMIT = 127;
// IOCTL device information: a device, the console's input and output.
constexpr uint16_t DEVICE_BIT = 0x80;
constexpr uint16_t STANDARD_INPUT_BIT = 0x01;
constexpr uint16_t STANDARD_OUTPUT_BIT = 0x02;
constexpr uint8_t CLEARED_ATTRIBUTE = 0x07;

class CommandInterpreter : public Program {
 public:
  int run(Process& process) override {
    // These pointers are set before anything else because the other methods use them without a
    // check.
    process_ = &process;
    machine_ = &process.machine();
    dos_ = &machine_->dos();
    std::string tail = process.command_tail();
    std::string trimmed = trim(tail);
    if (trimmed.size() >= 2 && trimmed[0] == '/' &&
        std::toupper(static_cast<unsigned char>(trimmed[1])) == 'C') {
      // No blank is needed after the switch, so /CDIR runs DIR as /C DIR does.
      std::string line = trim(trimmed.substr(2));
      // A whole line in quotes, as a host shell user writes it, is the line;
      // a line that merely begins and ends with quoted words is not.
      if (line.size() >= 2 && line.front() == '"' && line.back() == '"' &&
          line.find('"', 1) == line.size() - 1)
        line = line.substr(1, line.size() - 2);
      return execute(line);
    }
    return interactive();
  }

 private:
  // Messages go to handle 1 like ordinary output, so an error text of a redirected command lands
  // in the file.
  void out(std::string_view text) {
    dos_->write(
        1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  void say(std::string_view text) {
    out(text);
    out("\r\n");
  }

  std::string prompt() {
    std::string dir = dos_->current_directory(0).value;
    // The directory comes without a leading backslash, which is added here: drive 2 with DOS gives
    // C:\DOS>.
    return std::string(1, static_cast<char>('A' + dos_->current_drive())) + ":\\" + dir + ">";
  }

  // The prompt edits its lines itself when they are typed at a keyboard:
  // the user's terminal (keys decoded from its sequences) or the screen a
  // program took. Lines from a pipe or a file are read as they come.
  bool prompt_reads_keys() {
    const auto info = dos_->device_info(0);
    if (!info.ok() || !(info.value & DEVICE_BIT) || !(info.value & STANDARD_INPUT_BIT))
      return false;
    if (machine_->bios().screen_taken()) return true;
    return wants_terminal_display(machine_->config(), machine_->host()) &&
           machine_->config().get("QIVO_KEYS").empty();
  }

  int interactive_with_keys() {
    LineEditor editor(CONSOLE_LINE_LIMIT);
    int last = 0;
    for (;;) {
      out(prompt());
      editor.begin();
      LineEditor::Result result = LineEditor::Result::editing;
      while (result == LineEditor::Result::editing) {
        std::string echo;
        result = editor.feed(machine_->bios().read_key(), echo);
        if (!echo.empty()) out(echo);
      }
      if (result == LineEditor::Result::cancelled) continue;
      if (result == LineEditor::Result::end_of_input) {
        out("\r\n");
        return last;
      }
      // The command gets the terminal as a line-mode program expects it.
      give_back_line_input();
      const std::string command = trim(editor.line());
      if (upper(command) == "EXIT") return last;
      if (!command.empty()) last = execute(command);
    }
  }

  int interactive() {
    if (prompt_reads_keys()) return interactive_with_keys();
    std::string line;
    out(prompt());
    char c;
    int last = 0;
    for (;;) {
      auto r = dos_->read(0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&c), 1));
      if (!r.ok() || r.value == 0) break;
      if (c == Console::BREAK_BYTE) {
        // Ctrl+C or Ctrl+Break cancels the line typed so far (the console has
        // shown "^C"); the prompt comes again.
        line.clear();
        out(prompt());
        continue;
      }
      if (c == '\n') {
        std::string command = trim(line);
        line.clear();
        if (upper(command) == "EXIT") return last;
        if (!command.empty()) last = execute(command);
        out(prompt());
        continue;
      }
      if (c != '\r') line.push_back(c);
    }
    out("\r\n");
    return last;
  }

  // Runs one command line with its redirections.
  int execute(std::string_view line) {
    CommandLine c = parse_line(line);
    if (c.word.empty()) return 0;
    int saved_in = -1, saved_out = -1;
    if (!c.input.empty()) {
      auto h = dos_->open(c.input, OpenMode::read);
      if (!h.ok()) {
        say(error_text(h.error, c.input));
        return 1;
      }
      saved_in = dos_->duplicate(0).value;
      dos_->force_duplicate(h.value, 0);
      dos_->close(h.value);
    }
    if (!c.output.empty()) {
      DosResult<uint16_t> h;
      if (c.append) {
        h = dos_->open(c.output, OpenMode::read_write);
        if (h.ok()) dos_->seek(h.value, 0, SeekFrom::end);
      }
      if (!h.ok() || !c.append) h = dos_->create(c.output);
      if (!h.ok()) {
        say(error_text(h.error, c.output));
        restore(saved_in, 0);
        return 1;
      }
      saved_out = dos_->duplicate(1).value;
      dos_->force_duplicate(h.value, 1);
      dos_->close(h.value);
    }
    int code = run_command(c);
    restore(saved_out, 1);
    restore(saved_in, 0);
    return code;
  }

  void restore(int saved, uint16_t handle) {
    // A negative value marks a handle that was not redirected, so callers may restore both sides
    // without asking.
    if (saved < 0) return;
    dos_->force_duplicate(static_cast<uint16_t>(saved), handle);
    dos_->close(static_cast<uint16_t>(saved));
  }

  int run_command(const CommandLine& c) {
    std::string w = upper(c.word);
    std::vector<std::string> args = words_of(c.tail);
    if (w.size() == 2 && w[1] == ':') return change_drive(w[0]);
    if (w == "ECHO") return echo(c.tail);
    if (w == "TYPE") return type(args);
    if (w == "COPY") return copy(args);
    if (w == "DEL" || w == "ERASE") return del(args);
    if (w == "REN" || w == "RENAME") return ren(args);
    if (w == "MD" || w == "MKDIR") return md(args);
    if (w == "RD" || w == "RMDIR") return rd(args);
    if (w == "CD" || w == "CHDIR") return cd(args);
    if (w == "DIR") return dir(args);
    if (w == "VER") {
      say("");
      say("QIVO machine DOS version " + std::to_string(dos_->version() & 0xFF) + "." +
          (((dos_->version() >> 8) < 10) ? "0" : "") + std::to_string(dos_->version() >> 8));
      return 0;
    }
    if (w == "CLS") return cls();
    if (w == "EXIT" || w == "REM") return 0;
    return external(c);
  }

  // CLS clears the screen the console shows: the machine's own once a
  // program took it, else the user's terminal. Redirected, it writes nothing.
  int cls() {
    Bios& bios = machine_->bios();
    if (bios.screen_taken()) {
      const int rows = bios.video().rows();
      bios.scroll(true, 0, CLEARED_ATTRIBUTE, CellRect{0, 0, rows - 1, bios.video().columns() - 1});
      bios.set_cursor(0, 0);
      return 0;
    }
    const auto info = dos_->device_info(1);
    if (info.ok() && (info.value & DEVICE_BIT) && (info.value & STANDARD_OUTPUT_BIT) &&
        machine_->host().out_is_terminal())
      out("\x1B[H\x1B[2J");
    return 0;
  }

  int change_drive(char letter) {
    uint8_t drive = static_cast<uint8_t>(letter - 'A');
    dos_->set_current_drive(drive);
    // Success is checked by reading the drive back. A character below 'A' wraps to a large number
    // in the 8-bit drive, which then fails the comparison unless such a drive exists.
    if (dos_->current_drive() != drive) {
      say("Invalid drive");
      return 1;
    }
    return 0;
  }

  int echo(const std::string& tail) {
    // Exactly one delimiter is dropped, so with two blanks after ECHO the second is printed.
    std::string text = tail.empty() ? "" : tail.substr(1);
    std::string u = upper(trim(text));
    if (tail.empty()) {
      say("ECHO is on");
      return 0;
    }
    // ON and OFF are accepted but change nothing here.
    if (u == "ON" || u == "OFF") return 0;
    if (tail[0] == '.') text = tail.substr(1);
    // After "ECHO." the text is empty, which prints a blank line; a bare ECHO reports its state
    // instead.
    say(text);
    return 0;
  }

  int type(const std::vector<std::string>& args) {
    if (args.empty()) {
      say("Required parameter missing");
      return 1;
    }
    auto h = dos_->open(args[0], OpenMode::read);
    if (!h.ok()) {
      say(error_text(h.error, args[0]) + " - " + upper(args[0]));
      return 1;
    }
    std::vector<uint8_t> buffer(TRANSFER_BLOCK);
    bool read_failed = false;
    for (;;) {
      auto r = dos_->read(h.value, buffer);
      if (!r.ok()) read_failed = true;
      if (!r.ok() || r.value == 0) break;
      // TYPE shows a text up to its end-of-file mark.
      const void* mark = std::memchr(buffer.data(), 0x1A, r.value);
      const size_t shown =
          mark ? static_cast<size_t>(static_cast<const uint8_t*>(mark) - buffer.data()) : r.value;
      dos_->write(1, std::span<const uint8_t>(buffer.data(), shown));
      if (mark) break;
    }
    dos_->close(h.value);
    if (read_failed) {
      out("\r\n");
      say(read_fault(args[0]));
      return 1;
    }
    return 0;
  }

  // What DOS says when a disk fails under a read or a write.
  std::string read_fault(const std::string& path) {
    return std::string("Read fault error reading drive ") + drive_of(path);
  }
  std::string write_fault(const std::string& path) {
    return std::string("Write fault error writing drive ") + drive_of(path);
  }
  char drive_of(const std::string& path) {
    // A path without a drive letter belongs to the current drive.
    if (path.size() >= 2 && path[1] == ':')
      return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    return static_cast<char>('A' + dos_->current_drive());
  }

  // The directory part of a path, with its final '\' or ':'.
  static std::string directory_of(const std::string& path) {
    // C:\A\B.TXT gives C:\A\, C:B.TXT gives C:, and a bare name gives an empty text, so a found
    // name can be appended directly in each case.
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
  }

  // COMMAND's words for what a file service answered about `path`: a
  // directory that is not there is no refusal, and neither is a name no
  // file can have in a directory that is there.
  std::string error_text(uint16_t error, const std::string& path) {
    switch (error) {
      case dos_error::FILE_NOT_FOUND:
        return "File not found";
      case dos_error::PATH_NOT_FOUND:
        return directory_exists(directory_of(path)) ? "File not found" : "Path not found";
      case dos_error::INVALID_DRIVE:
        return "Invalid drive specification";
      default:
        return "Access denied";
    }
  }

  bool directory_exists(std::string dir) {
    if (dir.empty() || dir.back() == ':') return true;
    if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
    if (dir == "\\" || (dir.size() == 3 && dir[1] == ':')) return true;
    auto a = dos_->get_attributes(dir);
    return a.ok() && (a.value & attr::DIRECTORY);
  }

  bool is_directory(const std::string& path) {
    if (path.empty()) return false;
    // A final '\' or ':' settles it without asking DOS. The empty check above must come first,
    // since back() needs a character.
    if (path.back() == '\\' || path.back() == ':') return true;
    auto a = dos_->get_attributes(path);
    return a.ok() && (a.value & attr::DIRECTORY);
  }

  static bool has_wildcards(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
  }

  // A destination name for a source name through a pattern ("*.BAK").
  static std::string apply_pattern(const std::string& pattern, const std::string& name) {
    // Base and extension are merged separately. *.BAK turns REPORT.TXT into REPORT.BAK, and A?C.*
    // turns XYZ.TXT into AYC.TXT.
    if (!has_wildcards(pattern)) return pattern;
    std::string pb, pe, nb, ne;
    size_t pd = pattern.find('.'), nd = name.find('.');
    pb = pattern.substr(0, pd);
    pe = pd == std::string::npos ? "" : pattern.substr(pd + 1);
    nb = name.substr(0, nd);
    ne = nd == std::string::npos ? "" : name.substr(nd + 1);
    auto merge = [](const std::string& p, const std::string& n) {
      std::string out;
      for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '*') {
          // A star takes the name from the same position on and ends the pattern part. Where the
          // name is already used up, neither a star nor a question mark adds anything.
          if (i < n.size()) out += n.substr(i);
          break;
        }
        if (p[i] == '?') {
          if (i < n.size()) out.push_back(n[i]);
        } else {
          out.push_back(p[i]);
        }
      }
      return out;
    };
    std::string base = merge(pb, nb), ext = merge(pe, ne);
    return ext.empty() ? base : base + "." + ext;
  }

  int copy_one(const std::string& from, const std::string& to, bool text) {
    auto t1 = dos_->truename(from), t2 = dos_->truename(to);
    if (t1.ok() && t2.ok() && t1.value == t2.value) {
      say("File cannot be copied onto itself");
      return 1;
    }
    auto in = dos_->open(from, OpenMode::read);
    if (!in.ok()) {
      say(error_text(in.error, from) + " - " + upper(from));
      return 1;
    }
    // A copy under the source's own alias keeps the long host name behind it.
    auto outh = dos_->create_copy_of(to, from);
    if (!outh.ok()) {
      dos_->close(in.value);
      say(error_text(outh.error, to) + " - " + upper(to));
      return 1;
    }
    CopyOutcome outcome;
    // A binary copy between two files is one host copy where the host has
    // one; text copies and devices go block by block.
    Dos::FileCopy whole;
    if (!text) whole = dos_->copy_file_data(in.value, outh.value);
    if (whole.done) {
      outcome.read_failed = whole.read_failed;
      outcome.write_failed = whole.write_failed;
      outcome.ok = !whole.read_failed && !whole.write_failed && !whole.disk_full;
    } else {
      outcome = copy_blocks(in.value, outh.value);
    }
    // The copy keeps the date and time of its source, as DOS's COPY does.
    if (auto ft = dos_->get_file_time(in.value); ft.ok()) dos_->set_file_time(outh.value, ft.value);
    dos_->close(in.value);
    // A close that fails has not put the data on the disk either.
    if (dos_->close(outh.value) != 0 && outcome.ok) {
      outcome.ok = false;
      outcome.write_failed = true;
    }
    if (!outcome.ok) {
      dos_->remove(to);
      say(outcome.read_failed    ? read_fault(from)
          : outcome.write_failed ? write_fault(to)
                                 : "Insufficient disk space");
      return 1;
    }
    return 0;
  }

  // When ok is false and neither flag is set, the disk was full.
  struct CopyOutcome {
    bool ok = true;
    bool read_failed = false;
    bool write_failed = false;
  };

  CopyOutcome copy_blocks(uint16_t in, uint16_t out) {
    std::vector<uint8_t> buffer(TRANSFER_BLOCK);
    CopyOutcome outcome;
    for (;;) {
      auto r = dos_->read(in, buffer);
      if (!r.ok()) {
        outcome.ok = false;
        outcome.read_failed = true;
        break;
      }
      if (r.value == 0) break;
      auto w = dos_->write(out, std::span<const uint8_t>(buffer.data(), r.value));
      if (!w.ok()) outcome.write_failed = true;
      // A write that reports no error but takes fewer bytes than asked means that the disk is
      // full, so write_failed stays false.
      if (!w.ok() || w.value != r.value) {
        outcome.ok = false;
        break;
      }
    }
    return outcome;
  }

  int copy(const std::vector<std::string>& raw) {
    std::vector<std::string> args;
    bool text = false;
    for (const auto& a : raw) {
      if (a.size() >= 2 && a[0] == '/') {  // /A /B /V /Y
        if (upper(a) == "/A") text = true;
        continue;
      }
      args.push_back(a);
    }
    if (args.empty()) {
      say("Required parameter missing");
      return 1;
    }
    std::string source = args[0];
    std::string target = args.size() > 1 ? args[1] : ".";
    if (is_directory(source) && !has_wildcards(source)) {
      source += (source.back() == '\\' || source.back() == ':') ? "*.*" : "\\*.*";
    }
    std::string source_dir = directory_of(source);
    FindData f;
    std::vector<std::string> names;
    const uint16_t first = dos_->find_first(source, 0, f);
    for (uint16_t e = first; e == 0; e = dos_->find_next(f)) names.push_back(f.name);
    if (names.empty()) {
      say(error_text(first == dos_error::PATH_NOT_FOUND ? first : dos_error::FILE_NOT_FOUND,
                     source) +
          " - " + upper(source));
      say("        0 file(s) copied");
      return 1;
    }
    bool to_dir = is_directory(target);
    int copied = 0, failed = 0;
    for (const auto& name : names) {
      std::string to;
      if (to_dir) {
        to = target;
        if (to.back() != '\\' && to.back() != ':') to += '\\';
        to += name;
      } else {
        std::string dir = directory_of(target);
        to = dir + apply_pattern(target.substr(dir.size()), name);
      }
      if (names.size() > 1 || has_wildcards(source)) say(upper(source_dir + name));
      if (copy_one(source_dir + name, to, text) == 0)
        ++copied;
      else
        ++failed;
    }
    say("        " + std::to_string(copied) + " file(s) copied");
    return failed ? 1 : 0;
  }

  int del(const std::vector<std::string>& raw) {
    std::vector<std::string> args;
    for (const auto& a : raw) {
      if (a.size() >= 2 && a[0] == '/') continue;
      args.push_back(a);
    }
    if (args.empty()) {
      say("Required parameter missing");
      return 1;
    }
    std::string pattern = args[0];
    // As in COPY, a directory stands for the files in it: DEL SUB works on SUB\*.*.
    if (is_directory(pattern) && !has_wildcards(pattern))
      pattern += (pattern.back() == '\\' || pattern.back() == ':') ? "*.*" : "\\*.*";
    std::string dir = directory_of(pattern);
    FindData f;
    // The search is finished before the first file is removed, so deleting can't disturb it.
    std::vector<std::string> names;
    for (uint16_t e = dos_->find_first(pattern, 0, f); e == 0; e = dos_->find_next(f))
      names.push_back(f.name);
    if (names.empty()) {
      say("File not found");
      return 1;
    }
    int failed = 0;
    for (const auto& name : names) {
      if (dos_->remove(dir + name) != 0) {
        say("Access denied - " + upper(dir + name));
        ++failed;
      }
    }
    return failed ? 1 : 0;
  }

  int ren(const std::vector<std::string>& args) {
    if (args.size() < 2) {
      say("Required parameter missing");
      return 1;
    }
    // The directory comes from the first argument and is put before both names, so the second
    // argument is a bare name or pattern: REN C:\X\*.TXT *.BAK turns C:\X\A.TXT into C:\X\A.BAK.
    std::string dir = directory_of(args[0]);
    FindData f;
    // Collecting the names first keeps a file from being found again under its new name.
    std::vector<std::string> names;
    for (uint16_t e = dos_->find_first(args[0], 0, f); e == 0; e = dos_->find_next(f))
      names.push_back(f.name);
    if (names.empty()) {
      say("Duplicate file name or file not found");
      return 1;
    }
    int failed = 0;
    for (const auto& name : names) {
      if (dos_->rename(dir + name, dir + apply_pattern(upper(args[1]), name)) != 0) {
        say("Duplicate file name or file not found");
        ++failed;
      }
    }
    return failed ? 1 : 0;
  }

  int md(const std::vector<std::string>& args) {
    if (args.empty()) {
      say("Required parameter missing");
      return 1;
    }
    if (dos_->make_directory(args[0]) != 0) {
      say("Unable to create directory");
      return 1;
    }
    return 0;
  }

  int rd(const std::vector<std::string>& args) {
    if (args.empty()) {
      say("Required parameter missing");
      return 1;
    }
    if (dos_->remove_directory(args[0]) != 0) {
      say("Invalid path, not directory,");
      say("or directory not empty");
      return 1;
    }
    return 0;
  }

  int cd(const std::vector<std::string>& args) {
    // With no argument, or a drive alone, CD prints a directory instead of changing it. DOS counts
    // drives from 1 here, with 0 for the current one: C: gives 3, and 'A' + 3 - 1 leads back to C.
    if (args.empty() || (args[0].size() == 2 && args[0][1] == ':')) {
      uint8_t drive = args.empty()
                          ? 0
                          : static_cast<uint8_t>(
                                std::toupper(static_cast<unsigned char>(args[0][0])) - 'A' + 1);
      auto d = dos_->current_directory(drive);
      if (!d.ok()) {
        say("Invalid drive");
        return 1;
      }
      char letter = drive == 0 ? static_cast<char>('A' + dos_->current_drive())
                               : static_cast<char>('A' + drive - 1);
      say(std::string(1, letter) + ":\\" + d.value);
      return 0;
    }
    if (dos_->change_directory(args[0]) != 0) {
      say("Invalid directory");
      return 1;
    }
    return 0;
  }

  // DIR [pattern] [/W] [/B]: /W five names a line, directories in brackets;
  // /B the bare names alone. Any other switch is refused, as DOS refuses it,
  // rather than passed over.
  int dir(const std::vector<std::string>& raw) {
    std::string pattern = "*.*";
    bool wide = false, bare = false;
    for (const auto& a : raw) {
      if (a.size() >= 2 && a[0] == '/') {
        const std::string option = upper(a);
        if (option == "/W") {
          wide = true;
        } else if (option == "/B") {
          bare = true;
        } else {
          say("Invalid switch - " + a);
          return 1;
        }
        continue;
      }
      // Of several patterns the last one counts.
      pattern = a;
    }
    if (is_directory(pattern) && !has_wildcards(pattern))
      pattern += (pattern.back() == '\\' || pattern.back() == ':') ? "*.*" : "\\*.*";
    else if (pattern.find('.') == std::string::npos && !has_wildcards(pattern))
      pattern += ".*";
    FindData f;
    int files = 0;
    uint64_t bytes = 0;
    std::string wide_line;
    for (uint16_t e = dos_->find_first(pattern, attr::DIRECTORY, f); e == 0;
         e = dos_->find_next(f)) {
      ++files;
      bytes += f.size;
      const bool directory = (f.attributes & attr::DIRECTORY) != 0;
      if (bare) {
        // The entries . and .. are left out of the bare list, although they were counted above.
        if (f.name != "." && f.name != "..") say(f.name);
        continue;
      }
      if (wide) {
        std::string shown = directory ? "[" + f.name + "]" : f.name;
        // The larger of the two sizes is used so that a long name is padded or left whole, never
        // cut. A bracketed 8.3 name has at most 14 characters, which leaves a blank before the
        // next.
        shown.resize(std::max<size_t>(shown.size(), WIDE_COLUMN), ' ');
        wide_line += shown;
        if (wide_line.size() >= WIDE_COLUMN * WIDE_COLUMNS) {
          say(trim(wide_line));
          wide_line.clear();
        }
        continue;
      }
      std::string base = f.name, ext;
      size_t dot = f.name.find('.');
      // The names . and .. consist of dots and must not be split at one.
      if (dot != std::string::npos && f.name != "." && f.name != "..") {
        base = f.name.substr(0, dot);
        ext = f.name.substr(dot + 1);
      }
      base.resize(std::max<size_t>(base.size(), 8), ' ');
      ext.resize(std::max<size_t>(ext.size(), 3), ' ');
      std::string size = directory ? "<DIR>    " : std::to_string(f.size);
      // Sizes are set flush right in nine characters; the directory mark already has that width.
      if (size.size() < 9) size.insert(0, 9 - size.size(), ' ');
      char date[32];
      // The packed date counts years from 1980 and the modulo leaves two digits: 2821h has year
      // 20, month 1 and day 1, so (20 + 80) % 100 prints 01-01-00.
      std::snprintf(date, sizeof date, "%02d-%02d-%02d  %2d:%02d", (f.date >> 5) & 0x0F,
                    f.date & 0x1F, (((f.date >> 9) & 0x7F) + 80) % 100, (f.time >> 11) & 0x1F,
                    (f.time >> 5) & 0x3F);
      say(base + " " + ext + " " + size + " " + date);
    }
    // The last line of /W is rarely full and has not been printed yet.
    if (!wide_line.empty()) say(trim(wide_line));
    if (files == 0) {
      // With /B nothing is printed, so a reader of the list sees no message among the names; the
      // exit code still tells.
      if (!bare) say("File not found");
      return 1;
    }
    if (!bare) {
      say("       " + std::to_string(files) + " file(s)  " + std::to_string(bytes) + " bytes");
    }
    return 0;
  }

  // Looks for NAME.COM, NAME.EXE or NAME.BAT in the current directory and on
  // PATH, as DOS's command interpreter does.
  std::string find_program(const std::string& word) {
    std::string u = upper(word);
    // The empty entry is the current directory and comes first. PATH is used only for a word
    // without a drive or directory.
    std::vector<std::string> dirs{""};
    if (u.find_first_of("\\:") == std::string::npos) {
      std::string path = process_->getenv("PATH");
      size_t pos = 0;
      while (pos <= path.size()) {
        size_t end = path.find(';', pos);
        if (end == std::string::npos) end = path.size();
        std::string d = trim(path.substr(pos, end - pos));
        if (!d.empty()) {
          // A separator is added where it is missing, so that directory and name can simply be
          // joined below.
          if (d.back() != '\\' && d.back() != ':') d += '\\';
          dirs.push_back(d);
        }
        pos = end + 1;
      }
    }
    // The search for a dot starts at the last separator, so the dots of ..\FOO are not taken for
    // an extension.
    size_t dot =
        u.find('.', u.find_last_of("\\:") == std::string::npos ? 0 : u.find_last_of("\\:"));
    std::vector<std::string> names;
    if (dot != std::string::npos)
      names.push_back(u);
    else
      names = {u + ".COM", u + ".EXE", u + ".BAT"};
    // Directories are the outer loop: FOO.BAT in the current directory wins over FOO.COM on PATH,
    // and within one directory the order is COM, EXE, BAT.
    for (const auto& d : dirs) {
      for (const auto& n : names) {
        auto a = dos_->get_attributes(d + n);
        if (a.ok() && !(a.value & attr::DIRECTORY)) return d + n;
      }
    }
    return "";
  }

  int external(const CommandLine& c) {
    std::string program = find_program(c.word);
    if (!program.empty()) {
      std::string u = upper(program);
      if (u.size() > 4 && u.compare(u.size() - 4, 4, ".BAT") == 0) return batch(program, c.tail);
      ExecResult r = machine_->exec(program, c.tail);
      if (r.error == 0) return r.exit_code;
      // A file that is found but is no program of the machine's format goes on to the host, as
      // does a word for which no file was found. Other errors end here.
      if (r.error != dos_error::INVALID_FORMAT) {
        say("Bad command or file name");
        return 1;
      }
    }
    return host_command(c);
  }

  int batch(const std::string& file, const std::string& tail) {
    auto h = dos_->open(file, OpenMode::read);
    if (!h.ok()) return 1;
    // The whole file is read and closed before its first line runs, so no handle stays open during
    // its commands and a change to the file does not affect this run.
    std::string text;
    uint8_t buffer[1024];
    for (;;) {
      auto r = dos_->read(h.value, buffer);
      if (!r.ok() || r.value == 0) break;
      text.append(reinterpret_cast<char*>(buffer), r.value);
    }
    dos_->close(h.value);
    // Entry 0 is the batch file itself, so %0 gives its path and %1 the first word of the tail.
    std::vector<std::string> params{file};
    for (auto& w : raw_words_of(tail)) params.push_back(w);
    int last = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (size_t z = line.find('\x1A'); z != std::string::npos) {
        line.resize(z);
        // The end-of-file mark ends the batch too: text before it on the line still runs, and the
        // loop then stops.
        pos = text.size();
      }
      std::string expanded;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && i + 1 < line.size() &&
            std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
          size_t k = static_cast<size_t>(line[i + 1] - '0');
          // One digit is read, so %10 is %1 followed by 0. A parameter that was not given becomes
          // nothing, and a '%' without a digit is kept.
          if (k < params.size()) expanded += params[k];
          ++i;
        } else {
          expanded.push_back(line[i]);
        }
      }
      std::string command = trim(expanded);
      // The '@' is dropped before the line runs, because execute would take it as part of the
      // command word.
      if (!command.empty() && command[0] == '@') command = trim(command.substr(1));
      if (command.empty() || upper(command).rfind("REM", 0) == 0) continue;
      last = execute(command);
    }
    return last;
  }

  // Anything else is a program of the host, found on the host's PATH and run
  // without a shell in the host directory of the current DOS directory.
  int host_command(const CommandLine& c) {
    std::string name = utf8(c.word);
    // The word must be a bare name; one with a separator or a colon is refused before the policy
    // is consulted.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.empty()) {
      say("Bad command or file name");
      return 1;
    }
    HostCommandPolicy policy;
    std::string policy_error;
    parse_host_commands(machine_->config().get("QIVO_HOST_COMMANDS"), policy, policy_error);
    if (!policy.allows(name)) {
      // The reason goes to the host's error stream, while the user of the machine sees the usual
      // DOS message.
      machine_->host().write_err("qivo: '" + name +
                                 "' is no command of the machine; host programs run only when "
                                 "QIVO_HOST_COMMANDS allows them\n");
      say("Bad command or file name");
      return 1;
    }
    std::vector<std::string> argv{name};
    // Each word becomes an argument of its own, converted from the machine's character set to
    // UTF-8.
    for (const auto& w : split_command_tail(c.tail)) argv.push_back(utf8(w));
    std::string here = dos_->host_path(".");
    std::string input;
    // Input is collected only when the line redirects it, and execute has already put that file on
    // handle 0. Without this test the loop would swallow the lines meant for the interpreter.
    if (!c.input.empty()) {
      uint8_t buffer[4096];
      for (;;) {
        auto r = dos_->read(0, buffer);
        if (!r.ok() || r.value == 0) break;
        input.append(reinterpret_cast<char*>(buffer), r.value);
      }
    }
    // Output arrives in pieces that may end inside a UTF-8 character; the
    // unfinished tail waits for the next piece.
    std::string pending;
    // Output is converted back to the machine's character set and written to handle 1, so a
    // redirection catches it as well.
    auto emit = [this](const std::string& utf8_text) {
      std::string text = gb(utf8_text);
      dos_->write(
          1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    HostRun r = run_host_program(argv, here, input, [&](std::string_view bytes) {
      pending.append(bytes);
      // If a piece ends after two bytes of a three-byte character, those two stay in pending and
      // are joined with the next piece.
      size_t complete = utf8_complete_prefix(pending);
      emit(pending.substr(0, complete));
      pending.erase(0, complete);
    });
    // Bytes still waiting when the program ends can't be completed any more and are passed on as
    // they are.
    if (!pending.empty()) emit(pending);
    if (!r.started) {
      say("Bad command or file name");
      return 1;
    }
    return r.exit_code;
  }

  // These are borrowed from the process given to run and are not freed here; they stay null until
  // run sets them.
  Process* process_ = nullptr;
  Machine* machine_ = nullptr;
  Dos* dos_ = nullptr;
};

}  // namespace

void register_command(ProgramRegistry& registry) {
  registry.add(ProgramInfo{"COMMAND.COM", "the command interpreter: COMMAND /C line",
                           [] { return std::make_unique<CommandInterpreter>(); },
                           "COMMAND [/C line]\n"
                           "  /C line  runs one command line and ends with its exit code;\n"
                           "           without it, commands are read from the input, one a\n"
                           "           line, until EXIT (Ctrl+C cancels a line); typed at a\n"
                           "           terminal, lines are edited as with DOSKEY: Left, Right,\n"
                           "           Home, End, Del, Ins, Up and Down (earlier lines), F3,\n"
                           "           Esc (clears the line)\n"
                           "  built in: COPY DEL ERASE REN TYPE ECHO MD RD CD DIR VER CLS EXIT,\n"
                           "            D: (drive change), > >> < redirection\n"
                           "  programs of the suite run inside the machine; host programs only\n"
                           "  as QIVO_HOST_COMMANDS allows\n"});
}

}  // namespace pc
