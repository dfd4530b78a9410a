// The host's character set converter (iconv), a character or a run of text at a time. The
// machine's GB2312 and UTF-8 conversions (pc/machine/charset.h) build on it.
#pragma once

#include <string>
#include <string_view>

namespace pc {

enum class CodecDirection { utf8_to_gb2312, gb2312_to_utf8 };

// Converts one character (`in` holds exactly its bytes) and appends it to
// `out`; false when it has no form in the other character set.
bool convert_character(CodecDirection direction, std::string_view in, std::string& out);

// Converts `in` in one pass and appends it to `out`, up to the first byte
// sequence that has no form in the other character set or is cut short at
// the end; returns the bytes of `in` taken (all of them when none failed).
size_t convert_run(CodecDirection direction, std::string_view in, std::string& out);

}  // namespace pc
