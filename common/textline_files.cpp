// The helpers that go through DOS: file copying, directory specs, text file
// writing, standard output; and the command-line option scanner.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace qivo {
namespace {

// Works in place and keeps the length, so the argument pointers that get_option holds stay valid.
void upper_ascii(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

// Stops at the first NUL inside the string, because the pointer version above does the walking.
void upper_ascii(std::string& text) {
  upper_ascii(text.data());
}

// The decimal number at the start of the text, as the C runtime's atoi reads
// it, held within the range of an int.
long long leading_decimal(const char* text) {
  bool negative = false;
  // A plus or a minus is stepped over either way; only the minus sets the flag.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // The cap of 2^40 is applied after each digit, so the next value * 10 + 9 still fits in 64
    // bits however long the digit string is. A capped number lies beyond every int, so
    // get_option's range test turns it down.
    value = std::min(value * 10 + (*text - '0'), 1LL << 40);
  }
  // Text without digits gives 0, so "/X=" reads as the number 0.
  return negative ? -value : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Files

int copy_file_blocks(pc::Dos& dos, const char* destination, const char* source, char* buffer,
                     bool append) {
  std::unique_ptr<pc::Stream> in = pc::Stream::open(dos, source, "rb");
  if (!in) return COPY_SOURCE_FAILED;

  // Creating the destination would empty a source that is the same file
  // before a byte of it was read: such a copy is done already.
  if (!append) {
    const auto from = dos.truename(source);
    const auto to = dos.truename(destination);
    if (from.ok() && to.ok() && from.value == to.value) {
      in->close();
      return COPY_OK;
    }
  }

  const auto attributes = dos.get_attributes(destination);
  if (attributes.ok() && (attributes.value & pc::attr::DIRECTORY) == 0) {
    dos.set_attributes(destination, pc::attr::ARCHIVE);
  }

  std::unique_ptr<pc::Stream> out;
  if (append) {
    out = pc::Stream::open(dos, destination, "r+b");
    if (out && out->seek(0, pc::SeekFrom::end) != 0) out.reset();
  }
  if (!out) out = pc::Stream::open(dos, destination, "wb");
  if (!out) {
    in->close();
    return COPY_DESTINATION_FAILED;
  }

  // The host's own copy call where it serves, blocks where it does not.
  const pc::Dos::FileCopy whole = dos.copy_file_data(in->handle(), out->handle());
  if (whole.done) {
    const bool failed = whole.read_failed || whole.write_failed || whole.disk_full;
    in->close();
    return out->close() != 0 || failed ? COPY_SHORT : COPY_OK;
  }

  bool short_copy = false;
  long remaining = 0;
  if (in->seek(0, pc::SeekFrom::end) == 0) remaining = in->tell();
  if (remaining < 0 || in->seek(0, pc::SeekFrom::start) != 0) short_copy = true;
  while (!short_copy && remaining > 0) {
    const size_t block = static_cast<size_t>(std::min<long>(remaining, COPY_BLOCK_SIZE));
    const size_t got = in->read(buffer, block);
    if (out->write(buffer, got) != got || got != block) short_copy = true;
    remaining -= static_cast<long>(block);
  }
  in->close();
  if (out->close() != 0) short_copy = true;
  return short_copy ? COPY_SHORT : COPY_OK;
}

int copy_file_beside(pc::Dos& dos, const std::string& destination, const std::string& source,
                     const std::string& work) {
  char buffer[COPY_BLOCK_SIZE];
  int copied = copy_file_blocks(dos, work.c_str(), source.c_str(), buffer, false);
  if (copied == COPY_OK && dos.rename_over(work, destination) != 0)
    copied = COPY_DESTINATION_FAILED;
  if (copied != COPY_OK && dos.get_attributes(work).ok()) dos.remove(work);
  return copied;
}

// ---------------------------------------------------------------------------
// Command lines

int get_option(int count, char** arguments, const char* option, int default_value, int low,
               int high) {
  // Both limits at -1 select the clean-up call: each argument is cut at its first '/', emptied
  // ones are taken out, and the new count is returned. {"PROG", "SRC/X", "/Y", "DST"} becomes
  // {"PROG", "SRC", "DST"} and 3. Options still wanted must be asked for before this call.
  if (low == -1 && high == -1) {
    int i = 0;
    while (i < count) {
      upper_ascii(arguments[i]);
      if (char* slash = std::strchr(arguments[i], '/')) *slash = '\0';
      if (arguments[i][0] != '\0') {
        ++i;
        continue;
      }
      // i stays put after the shift, because the next argument now stands in its place and may be
      // empty as well.
      for (int j = i; j + 1 < count; ++j) arguments[j] = arguments[j + 1];
      --count;
      arguments[count] = nullptr;
    }
    return count;
  }
  // strstr finds an empty option in any argument, so it has to be answered before the search.
  if (option[0] == '\0') return default_value;
  for (int i = 0; i < count; ++i) {
    // The argument is raised to capitals but the option is not, so callers must pass the option in
    // capitals.
    upper_ascii(arguments[i]);
    char* at = std::strstr(arguments[i], option);
    if (at == nullptr) continue;
    const char* after = at + std::strlen(option);
    int value = default_value;
    // A number outside low..high leaves the default, yet the option is still cut out. Without a
    // number, limits of 0 and 0 make the option a switch that flips the default: 0 becomes 1, and
    // anything else becomes 0.
    if (*after == '=' || *after == ':') {
      const long long number = leading_decimal(after + 1);
      if (number >= low && number <= high) value = static_cast<int>(number);
    } else if (low == 0 && high == 0) {
      value = default_value == 0 ? 1 : 0;
    }
    // The option is cut out up to the next '/', so that the rest of the
    // argument (a name, further options) stays for the later calls.
    if (char* next = std::strchr(at + 1, '/')) {
      // Looking for "/P" in "/P/N" leaves "/N". The ranges overlap, hence memmove, and the extra
      // byte carries the terminator along.
      std::memmove(at, next, std::strlen(next) + 1);
    } else {
      *at = '\0';
    }
    return value;
  }
  return default_value;
}

// Lends the strings' own buffers to the pointer version, which shortens them by planting NULs and
// leaves size() unchanged.
int get_option(std::vector<std::string>& arguments, std::string_view option, int default_value,
               int low, int high) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const std::string wanted(option);
  const int count = static_cast<int>(arguments.size());
  const int result = get_option(count, pointers.data(), wanted.c_str(), default_value, low, high);
  // Only the clean-up call returns a count; for an option the result is its value, and the number
  // of arguments stays the same.
  const int left = low == -1 && high == -1 ? result : count;
  std::vector<std::string> cleaned;
  // Building from the char pointer stops at the planted NUL, which drops the cut text. The old
  // strings must live until this loop is done, since the pointers lead into them.
  for (int i = 0; i < left; ++i) cleaned.emplace_back(pointers[static_cast<size_t>(i)]);
  arguments = std::move(cleaned);
  return result;
}

// ---------------------------------------------------------------------------
// Directory specs

namespace {

// True for "." and "C:\ML1\*.", false for "..", which names a parent directory and no pattern.
bool ends_in_single_dot(const std::string& path) {
  const size_t n = path.size();
  return n >= 1 && path[n - 1] == '.' && (n == 1 || path[n - 2] != '.');
}

// Resolves "\.\" and "\..\" in a full path "X:\...\"; ".." at the root stays
// at the root, as DOS itself does.
void resolve_dots(std::string& path) {
  constexpr size_t root = 2;  // the '\' after "X:"
  for (;;) {
    // Single dots go first, so that a ".." never takes a "." for the directory it has to remove.
    // Each pass shortens the path, so the loop ends.
    size_t at = path.find("\\.\\");
    if (at != std::string::npos) {
      path.erase(at, 2);
      continue;
    }
    at = path.find("\\..\\");
    if (at == std::string::npos) return;
    if (at <= root) {
      path.erase(at, 3);
      continue;
    }
    // In "C:\A\..\B\" the match is at 4 and the backslash before it at 2; erasing five characters
    // from there leaves "C:\B\".
    const size_t before = path.rfind('\\', at - 1);
    path.erase(before, at + 3 - before);
  }
}

// Cuts a pattern to its length limit without splitting a character.
std::string cut_pattern(const std::string& pattern) {
  if (pattern.size() <= static_cast<size_t>(DIR_PATTERN_MAX)) return pattern;
  const size_t cut =
      is_char_start(pattern.c_str(), DIR_PATTERN_MAX) ? DIR_PATTERN_MAX : DIR_PATTERN_MAX - 1;
  return pattern.substr(0, cut);
}

}  // namespace

// Turns the spec into a full "X:\DIR\" and sets the pattern beside it, or joined to it with
// keep_pattern. On -1 the spec is unchanged, but the pattern may already be set.
int normalize_dir_spec(pc::Dos& dos, std::string& spec, std::string& pattern, bool keep_pattern) {
  std::string path(trim_spaces(std::string_view(spec.c_str())));
  upper_ascii(path);

  bool plain = false;
  if (path.empty()) {
    pattern = "*.*";
  } else if (ends_in_single_dot(path) || path.find_first_of("?*") != std::string::npos) {
    // The pattern starts after the last backslash, or after the colon in "C:*.TXT"; with neither,
    // the whole text is the pattern and the path becomes empty.
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind(':');
    cut = cut == std::string::npos ? 0 : cut + 1;
    pattern = cut_pattern(path.substr(cut));
    path.resize(cut);
    if (pattern == ".") pattern = "*.*";
  } else {
    pattern = "*.*";
    plain = true;
  }

  if (path.size() < 2 || path[1] != ':') {
    path.insert(0, std::string{static_cast<char>('A' + dos.current_drive()), ':'});
  }
  // A path without a root is hung below the current directory of its drive: "C:..\BIN1" in C:\BIN
  // becomes "C:\BIN\..\BIN1", which resolve_dots makes "C:\BIN1\".
  if (path.size() < 3 || path[2] != '\\') {
    const char letter = path[0];
    if (letter < 'A' || letter > 'Z') return -1;
    const auto current = dos.current_directory(static_cast<uint8_t>(letter - 'A' + 1));
    if (!current.ok()) return -1;
    std::string full = path.substr(0, 2) + '\\';
    if (!current.value.empty()) full += current.value + '\\';
    path = full + path.substr(2);
  }

  // resolve_dots looks for dots between two backslashes, so a final ".." is found only once the
  // closing one is there.
  if (path.back() != '\\') path += '\\';
  resolve_dots(path);

  if (plain) {
    const std::string file = path.substr(0, path.size() - 1);
    // If the name opens, it is a file: the directory and the name are split, and the name becomes
    // the pattern. Otherwise it is taken for a directory, without a test that it exists.
    const auto handle = dos.open(file, pc::OpenMode::read);
    if (handle.ok()) {
      dos.close(handle.value);
      const size_t name_at = file.rfind('\\') + 1;
      pattern = file.substr(name_at);
      spec = keep_pattern ? file : file.substr(0, name_at);
      return 0;
    }
  }
  if (keep_pattern) path += pattern;
  spec = path;
  return 0;
}

// Both buffers must hold DIR_SPEC_SIZE bytes. A result that would not fit with its terminator
// returns -1 before either buffer is written.
int normalize_dir_spec(pc::Dos& dos, char* spec, char* scratch, bool keep_pattern) {
  std::string path(spec);
  std::string pattern;
  if (normalize_dir_spec(dos, path, pattern, keep_pattern) != 0) return -1;
  if (path.size() >= static_cast<size_t>(DIR_SPEC_SIZE) ||
      pattern.size() >= static_cast<size_t>(DIR_SPEC_SIZE)) {
    return -1;
  }
  std::memcpy(spec, path.c_str(), path.size() + 1);
  std::memcpy(scratch, pattern.c_str(), pattern.size() + 1);
  return 0;
}

// ---------------------------------------------------------------------------
// Writing text files

int write_text_line(const char* text, pc::Stream& stream, bool soft) {
  const char soft_end[] = {static_cast<char>(SOFT_RETURN), static_cast<char>(0x8A)};
  const char hard_end[] = {'\r', '\n'};
  const size_t length = std::strlen(text);
  if (stream.write(text, length) != length) return -1;
  if (stream.write(soft ? soft_end : hard_end, 2) != 2) return -1;
  return 0;
}

// The stream is closed even when the end mark could not be written; 0 needs both to succeed.
int close_text_file(pc::Stream& stream) {
  const bool written = stream.putc(TEXT_END) == TEXT_END;
  const bool closed = stream.close() == 0;
  return written && closed ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Standard output

namespace {

constexpr uint16_t STANDARD_OUTPUT = 1;

int write_standard_output(pc::Dos& dos, const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  while (size > 0) {
    // A DOS write takes a 16-bit count, so 70000 bytes go out as 65535 and 4465. Empty text makes
    // no call at all and returns 0.
    const size_t chunk = std::min<size_t>(size, 0xFFFF);
    const auto written = dos.write(STANDARD_OUTPUT, std::span<const uint8_t>(bytes, chunk));
    if (!written.ok() || written.value != chunk) return -1;
    bytes += chunk;
    size -= chunk;
  }
  return 0;
}

}  // namespace

int print_str(pc::Dos& dos, const char* text) {
  return write_standard_output(dos, text, std::strlen(text));
}

int print_str(pc::Dos& dos, std::string_view text) {
  return write_standard_output(dos, text.data(), text.size());
}

// Prints up to n bytes or to the terminator, whichever comes first. n is tested before the byte is
// read, so the text needs no terminator within n bytes; zero or a negative n prints nothing.
int print_counted(pc::Dos& dos, const char* text, int n) {
  size_t length = 0;
  while (static_cast<int>(length) < n && text[length] != '\0') ++length;
  return write_standard_output(dos, text, length);
}

int print_int(pc::Dos& dos, int value) {
  const std::string digits = std::to_string(value);
  return write_standard_output(dos, digits.data(), digits.size());
}

int print_newline(pc::Dos& dos) {
  return write_standard_output(dos, "\r\n", 2);
}

}  // namespace qivo
