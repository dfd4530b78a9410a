#include "font/detail/chinese_systems.h"

#include <algorithm>
#include <string>

#include "font/systems/system_call.h"

namespace font {
namespace {

struct SystemProbe {
  SystemFontKind kind;
  std::string FontSettings::*use_flag;
  int (*probe)(ServiceState&);
};

// Position is priority: if Legend and PDOS are both switched on and Legend answers, PDOS is not
// probed.
constexpr SystemProbe PROBE_ORDER[] = {
    {SystemFontKind::legend, &FontSettings::use_legend, probe_legend},
    {SystemFontKind::tianhui, &FontSettings::use_tianhui, probe_tianhui},
    {SystemFontKind::china_dragon, &FontSettings::use_china_dragon, probe_china_dragon},
    {SystemFontKind::pdos, &FontSettings::use_pdos, probe_pdos},
    {SystemFontKind::chaoxiang, &FontSettings::use_chaoxiang, probe_chaoxiang},
};

}  // namespace

SystemFont probe_chinese_systems(ServiceState& state) {
  // Reset ahead of the machine check, so the faces are marked available even when no probe runs.
  state.system_faces.fill(FACE_AVAILABLE);
  if (!state.machine) return SystemFont{};
  for (const SystemProbe& p : PROBE_ORDER) {
    if (!use_flag_on(state.settings.*p.use_flag)) continue;
    int value = p.probe(state);
    if (value != SYSTEM_NO_ANSWER) return SystemFont{p.kind, value};
  }
  return SystemFont{};
}

std::optional<DotGlyph> read_system_glyph(ServiceState& state, fontproto::FontRequestBlock& block) {
  std::fill(state.work_area.begin(), state.work_area.end(), 0);
  if (!state.machine) return std::nullopt;
  switch (state.system_font.kind) {
    case SystemFontKind::pdos:
      return read_pdos_glyph(state, block);
    case SystemFontKind::tianhui:
      return read_tianhui_glyph(state, block);
    case SystemFontKind::legend:
      return read_legend_glyph(state, block);
    case SystemFontKind::china_dragon:
      return read_china_dragon_glyph(state, block);
    case SystemFontKind::chaoxiang:
      return read_chaoxiang_glyph(state, block);
    default:
      return std::nullopt;
  }
}

}  // namespace font
