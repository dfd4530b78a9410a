// Failures of the outline readers (any of them leaves the glyph undrawn
// and sets the request's status).
#pragma once

namespace font {

constexpr int OUTLINE_MISSING = -1;       // no such glyph, or its index entry is invalid
constexpr int OUTLINE_FILE_ERROR = -2;    // the file could not be read
constexpr int OUTLINE_BAD_DATA = -3;      // the glyph's data decode to nothing
constexpr int OUTLINE_TOO_LARGE = -5;     // still too large after the retries
constexpr int OUTLINE_OUT_OF_RANGE = -9;  // index beyond what the format holds

}  // namespace font
