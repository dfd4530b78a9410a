// The catalogue of readers: which reader serves a dot-matrix library number
// (with the naming family its opener found it under) and which serves an
// outline kind. A new family or kind is a new reader file and one line in
// the catalogue's tables, never a branch in the callers.
#pragma once

#include "font/detail/service_state.h"
#include "font/dot/dot_reader.h"
#include "font/outline/outline_reader.h"

namespace font {

// The reader of library `library` found under `family`; null when the
// catalogue has none (libraries 48 and 49, or a family not yet built).
const DotReader* dot_reader_for(int library, DotFamily family);

// The reader of an outline kind letter (see outline_reader.h);
// no_outline_reader() for a kind it does not know.
const OutlineReader& outline_reader_for(char kind);

// The kind a typeface's open library is read as: the letter its opener
// recorded in `outline_kind`, the WPS NT library when it stands in for a
// WPS curve file, vector for anything else.
char outline_read_kind(char recorded, const OutlineLibraryFile& open);

}  // namespace font
