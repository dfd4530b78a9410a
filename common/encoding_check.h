// The commonest mistake with these tools is a text that is not GB2312: a
// UTF-8 file from a modern editor, or GBK. The tools read such bytes as they
// come (the conversion stays as it was), but they say so once, on standard
// error, with the command that converts the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}

namespace qivo {

enum class LikelyEncoding { gb2312, utf8, gbk };

// What the bytes of one line (without its line end) look like. GB2312 also
// stands for "nothing to say": plain ASCII, document codes, rows of made
// characters.
LikelyEncoding likely_encoding(std::string_view line);

// How much of a file is looked at: mistakes of this kind show at once.
inline constexpr uint32_t ENCODING_CHECK_BYTES = 1 << 20;

// Looks at the start of a file the program is about to read; when a line
// there is not GB2312, writes one warning naming the file, the line and the
// likely encoding to standard error and gives the line number (0: none).
uint32_t warn_if_not_gb2312(pc::Dos& dos, const std::string& dos_name);

}  // namespace qivo
