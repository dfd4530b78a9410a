// Parts of the suite kept out of the executable because they bring large
// libraries (cairo with fontconfig and FreeType, chafa with GLib) that a
// plain start has no use for: shared modules loaded on first use. A module
// is `libqivo_<name>.so` in `lib/qivo/` beside the executable's directory
// (build/lib/qivo in the build tree, <prefix>/lib/qivo installed) and
// offers one C function that makes its object.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The file name of a module: "libqivo_pdf.so" for "pdf".
std::string module_file_name(std::string_view name);

// The address of `symbol` in module `name`, loaded on the first call and
// kept for the life of the process (objects it made may outlive any
// caller); nullptr with `error` saying which module could not be had and why.
void* module_symbol(std::string_view name, const char* symbol, std::string& error);

}  // namespace pc
