// Text lines of QIVO documents and plain GB2312 texts: the line readers that
// know the editor's soft and hard line ends, the cleaning every text tool
// applies to a line, and the small string, name, path, option and output
// helpers the tools share.
//
// Text is a NUL-terminated byte string. A byte of 0xA1 or more and the byte
// after it are one GB2312 character; a byte from 0x80 to 0xA0 starts a
// two-byte formatting code of the editor whose second byte may be anything.
// Functions that take C buffers keep the exact byte semantics the stored
// files depend on; the std::string overloads are conveniences on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace qivo {

// Every line buffer handed to a line reader holds at least this many bytes.
inline constexpr int LINE_BUFFER_SIZE = 1501;
// A reader stores at most this many bytes of a physical line per call.
inline constexpr int LINE_STORED_MAX = 1497;
// Tab expansion in the readers never makes a line longer than this.
inline constexpr int LINE_EXPANDED_MAX = 1500;

inline constexpr uint8_t SOFT_RETURN = 0x8D;
inline constexpr uint8_t TEXT_END = 0x1A;     // ends the text of a file
inline constexpr uint8_t FIXED_BLANK = 0x7F;  // what cleaning makes of a lead 0xA0

// Results of read_text_line and read_raw_line.
inline constexpr int LINE_AT_EOF = -1;
inline constexpr int LINE_ENDED_HARD = 0;
inline constexpr int LINE_ENDED_SOFT = 1;

// ---------------------------------------------------------------------------
// Line reading. The stream must be opened in binary mode ("rb"): the readers
// see the line-end bytes themselves. `buffer` holds LINE_BUFFER_SIZE bytes.

// Reads one line and cleans it (tabs, GB blanks); -1 at end of text or on a
// stream error, 0 for a hard end (also end of file and length limit), 1 soft.
int read_text_line(char* buffer, pc::Stream& stream);
// As read_text_line without any cleaning: the stored bytes as they stand.
int read_raw_line(char* buffer, pc::Stream& stream);
// Reads one table line (own line-end set), cleans it and strips the codes;
// returns `buffer`, or nullptr at end of text or on a stream error.
char* read_table_line(char* buffer, pc::Stream& stream);

// The same readers filling a std::string (same results).
int read_text_line(std::string& line, pc::Stream& stream);
int read_raw_line(std::string& line, pc::Stream& stream);
bool read_table_line(std::string& line, pc::Stream& stream);

// ---------------------------------------------------------------------------
// Cleaning.

// Expands tabs to columns of 8 in place while more than 10 bytes of room
// below `limit` remain, deletes a final tab; returns the new length.
int expand_tabs(char* buffer, int limit);
// In place: 0xA0 -> 0x7F, 0x1E -> '-', full-width blank -> two blanks, and a
// lead byte followed by an ASCII byte or the NUL loses its high bit.
void normalize_gb_blanks(char* buffer);
// Copies `source` without formatting codes (marked ASCII kept as its ASCII
// character when `keep_marks`), 0x7F as a blank; returns the bytes written
// (NUL not counted). `destination` may be `source`.
int strip_control_codes(char* destination, const char* source, bool keep_marks);
// Both in one pass, as read_table_line cleans a line: the same bytes as
// normalize_gb_blanks followed by strip_control_codes(buffer, buffer, false).
// Returns the length.
int clean_table_text(char* buffer);
// Removes trailing 0x20 blanks in place; returns the first non-blank byte.
char* trim_spaces(char* text);
// The same on a view: trailing blanks dropped, leading blanks skipped.
std::string_view trim_spaces(std::string_view text);

// ---------------------------------------------------------------------------
// Strings and names.

// 1-based position of the first byte equal to `character`, 0 if absent
// (the terminating NUL is never found).
int char_position(const char* text, int character);
// 1 when every non-blank byte belongs to a number ("0123456789.,+-/" and an
// E/D exponent followed by a sign), 0 for an empty or blank text, -1 else.
// `allow_slash` false drops '/' from the set (the toolbox's cell numbers).
int numeric_field_kind(const char* text, bool allow_slash = true);
// Appends `tail` to `text`; returns the new length.
int append_string(char* text, const char* tail);

// Which '.' of a name starts its extension: the first one anywhere, or the
// last one of the file name proper (after its last '\' or ':').
enum class DotRule { first, last };
// Replaces the extension from the chosen '.' on by '.' + `extension` (given
// without the dot), or appends it when there is no such '.'.
void set_extension(char* name, const char* extension, DotRule rule);
std::string set_extension(std::string_view name, std::string_view extension, DotRule rule);

// destination = directory (trailing blanks removed) + '\' unless it ends in
// ':' or '\' + name, the name cut to its last component when it begins with
// '\' or holds a ':'. `destination` may be `directory`, never `name`.
void join_path(char* destination, const char* directory, const char* name);
std::string join_path(std::string_view directory, std::string_view name);

// 1 when the byte at the 0-based position starts a character (or lies past
// the text), 0 when it is the second byte of a double-byte character.
int is_char_start(const char* text, int position);

// ---------------------------------------------------------------------------
// Files.

// copy_file_blocks copies through a caller's buffer of this many bytes.
inline constexpr int COPY_BLOCK_SIZE = 1024;
// Results of copy_file_blocks.
inline constexpr int COPY_OK = 0;
inline constexpr int COPY_SOURCE_FAILED = 1;
inline constexpr int COPY_DESTINATION_FAILED = 2;
inline constexpr int COPY_SHORT = 3;  // a read or a write fell short

// Copies (or with `append`, appends) the source file to the destination,
// clearing a read-only destination first; 0 done, 1 source not readable,
// 2 destination not writable, 3 the copy fell short (disk full).
int copy_file_blocks(pc::Dos& dos, const char* destination, const char* source, char* buffer,
                     bool append);
// A copy that replaces its destination in one step: written whole under
// `work` beside it, then renamed over it, so a failure or a stop on the way
// leaves the old destination (and at most the work file); a failed copy
// removes the work file. COPY_OK, or the result of the step that failed
// (COPY_DESTINATION_FAILED for the rename).
int copy_file_beside(pc::Dos& dos, const std::string& destination, const std::string& source,
                     const std::string& work);

// ---------------------------------------------------------------------------
// Command lines and directories.

// Option mode (low, high not both -1): the value of the first argument
// holding `option` ("/P"), which is cut out of it; counting mode (low = high
// = -1): cuts every argument at its first '/', drops empty ones and returns
// how many are left (program name included). Arguments are upper-cased.
int get_option(int count, char** arguments, const char* option, int default_value, int low,
               int high);
// The same on the argument vector of a process.
int get_option(std::vector<std::string>& arguments, std::string_view option, int default_value,
               int low, int high);

// A spec buffer and a scratch buffer of normalize_dir_spec hold this much.
inline constexpr int DIR_SPEC_SIZE = 256;
inline constexpr int DIR_PATTERN_MAX = 12;

// Turns a file or directory spec (in place, DIR_SPEC_SIZE bytes) into a full
// path ending in '\' (plus the pattern with `keep_pattern`; a file's own path
// or its directory when it names a file); `scratch` receives the
// pattern. 0 done, -1 when the drive's current directory cannot be read or
// the result would not fit.
int normalize_dir_spec(pc::Dos& dos, char* spec, char* scratch, bool keep_pattern);
int normalize_dir_spec(pc::Dos& dos, std::string& spec, std::string& pattern, bool keep_pattern);

// ---------------------------------------------------------------------------
// Writing text files (0 on success, -1 when a write failed).

// Writes the text and the line end 0x8D 0x8A (soft) or 0x0D 0x0A (hard).
int write_text_line(const char* text, pc::Stream& stream, bool soft);
// Writes the closing 0x1A and closes the stream.
int close_text_file(pc::Stream& stream);

// ---------------------------------------------------------------------------
// Standard output (DOS handle 1), no line end unless said; 0 on success, -1
// when the write failed.

// Writes the NUL-terminated text.
int print_str(pc::Dos& dos, const char* text);
// Writes the bytes of a view (a GB2312 text, e.g. from pc::gb()).
int print_str(pc::Dos& dos, std::string_view text);
// Writes up to n bytes of the text, stopping early at its NUL.
int print_counted(pc::Dos& dos, const char* text, int n);
// Writes the value in decimal.
int print_int(pc::Dos& dos, int value);
// Writes an empty line end (CR LF).
int print_newline(pc::Dos& dos);

}  // namespace qivo
