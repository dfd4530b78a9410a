// The parts of QIVOCHK the tests reach: the program over any table, the
// check of one file, and the program directory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pc/machine/program.h"
#include "selfcheck/package_table.h"

namespace pc {
class Dos;
}

namespace selfcheck {

inline constexpr char DEFAULT_PACKAGE_DIRECTORY[] = "C:\\QIVO\\";

// Results of file_check_value.
inline constexpr int FILE_UNCHANGED = 0;
inline constexpr int FILE_MISSING = -1;
inline constexpr int FILE_CHANGED = -2;

// 0 when the file's check value is `expected`, -1 when it cannot be opened,
// -2 when it differs. The shipped file is checked, also where a user's own
// copy on the program drive, or the user's deletion, hides it (`user_copy`
// then says so).
int file_check_value(pc::Dos& dos, const std::string& path, uint16_t expected,
                     bool* user_copy = nullptr);

// The directory of the program's path up to and including its last '\';
// "C:\QIVO\" when the path has none.
std::string package_directory(std::string_view program_path);

// QIVOCHK over the given table (the generated one in the registered program).
std::unique_ptr<pc::Program> make_qivochk(std::span<const PackageFile> files,
                                          std::span<const uint16_t> check_values);

}  // namespace selfcheck
