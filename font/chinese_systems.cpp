#include "font/detail/chinese_systems.h"

#include <string>

namespace font {
namespace {

constexpr int kNoAnswer = -1;

// Each probe returns the value the system answers with, or kNoAnswer.
// Talking to the resident systems comes with their readers; until then no
// system answers.
int probe_legend(ServiceState&) {
  return kNoAnswer;
}
int probe_tianhui(ServiceState&) {
  return kNoAnswer;
}
int probe_china_dragon(ServiceState&) {
  return kNoAnswer;
}
int probe_pdos(ServiceState&) {
  return kNoAnswer;
}
int probe_chaoxiang(ServiceState&) {
  return kNoAnswer;
}

struct SystemProbe {
  SystemFontKind kind;
  std::string FontSettings::*use_flag;
  int (*probe)(ServiceState&);
};

constexpr SystemProbe kProbeOrder[] = {
    {SystemFontKind::legend, &FontSettings::use_legend, probe_legend},
    {SystemFontKind::tianhui, &FontSettings::use_tianhui, probe_tianhui},
    {SystemFontKind::china_dragon, &FontSettings::use_china_dragon, probe_china_dragon},
    {SystemFontKind::pdos, &FontSettings::use_pdos, probe_pdos},
    {SystemFontKind::chaoxiang, &FontSettings::use_chaoxiang, probe_chaoxiang},
};

}  // namespace

SystemFont probe_chinese_systems(ServiceState& state) {
  for (const SystemProbe& p : kProbeOrder) {
    if (!use_flag_on(state.settings.*p.use_flag)) continue;
    int value = p.probe(state);
    if (value != kNoAnswer) return SystemFont{p.kind, value};
  }
  return SystemFont{};
}

std::optional<DotGlyph> read_system_glyph(ServiceState& state, FontRequestBlock& block) {
  (void)state;
  (void)block;
  // Glyphs from the resident systems come with their readers.
  return std::nullopt;
}

}  // namespace font
