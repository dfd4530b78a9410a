// The host's character set converter (iconv), one character at a time. The
// machine's GB2312 and UTF-8 conversions (pc/machine/charset.h) build on it.
#pragma once

#include <string>
#include <string_view>

namespace pc {

enum class CodecDirection { utf8_to_gb2312, gb2312_to_utf8 };

// Converts one character (`in` holds exactly its bytes) and appends it to
// `out`; false when it has no form in the other character set.
bool convert_character(CodecDirection direction, std::string_view in, std::string& out);

}  // namespace pc
