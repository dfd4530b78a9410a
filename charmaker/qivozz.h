// QIVOZZ.EXE, the character maker: made characters composed from parts of
// existing glyphs, kept in QIVOZZ.HZK and handed to the editor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pc {
class Dos;
class ProgramRegistry;
}  // namespace pc

namespace charmaker {

class HzData;

// How the program opens QIVOHZ.DAT (HzData::open unless a test gives
// another source of the same lookups).
using HzDataOpener =
    std::function<std::unique_ptr<HzData>(pc::Dos&, std::string_view path, std::string& error)>;

void register_qivozz(pc::ProgramRegistry& registry);
void register_qivozz(pc::ProgramRegistry& registry, HzDataOpener opener);

// The program directory of a program path: up to its last backslash, or
// C:\QIVO\ without one.
std::string program_directory(std::string_view program_path);

}  // namespace charmaker
