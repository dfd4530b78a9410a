// QIVOFD.EXE: finds the font libraries on every fixed drive, writes
// QIVOFONT.CFG for the font service, and shows glyphs of a text.
#pragma once

namespace pc {
class ProgramRegistry;
}  // namespace pc

namespace fontfind {

void register_qivofd(pc::ProgramRegistry& registry);

}  // namespace fontfind
