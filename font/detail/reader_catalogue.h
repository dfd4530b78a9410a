// The catalogue: the driver records of the dot-matrix families (which
// serves a library number, and with which reader), and the readers of the
// outline kinds. A new family or kind is a new file and one row in the
// catalogue's tables, never a branch in the callers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/service_state.h"
#include "font/dot/dot_driver.h"
#include "font/dot/dot_reader.h"
#include "font/outline/outline_reader.h"

namespace font {

// Every dot-matrix driver record, in the order their names are tried.
std::span<const DotDriver* const> dot_drivers();
// The record of a family by its name ("ucdos"); null when none has it.
const DotDriver* dot_driver_named(std::string_view family);
// The attempts for library n, in order: each record serving n gives its
// own (empty for libraries 48 and 49).
std::vector<DotNameAttempt> dot_library_names(const FontSettings& settings,
                                              const std::string& program_dir, int n);
// The slot letters library n fills ('A'..'Y'); empty when no family has it.
std::string_view dot_library_slots(int n);
// Whether init tries library n even when its slots are all taken already.
bool dot_library_always_tried(int n);
// The reader of library `library` found by `driver` (null: the first
// record serving the library); null when the catalogue has none.
const DotReader* dot_reader_for(int library, const DotDriver* driver);

// The reader of an outline kind letter (see outline_reader.h);
// no_outline_reader() for a kind it does not know.
const OutlineReader& outline_reader_for(char kind);

// The kind a typeface's open library is read as: the letter its opener
// recorded in `outline_kind`, the WPS NT library when it stands in for a
// WPS curve file, vector for anything else.
char outline_read_kind(char recorded, const OutlineLibraryFile& open);

}  // namespace font
