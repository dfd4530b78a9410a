#include "pc/display/display.h"

#include "pc/display/screendump.h"
#include "pc/display/terminal_display.h"
#include "pc/display/terminal_graphics.h"
#include "pc/host/hostio.h"
#include "pc/host/terminal_session.h"
#include "pc/machine/config.h"

namespace pc {
namespace {

// The console's character set is the terminal's, for the full screen too.
TerminalCharset terminal_charset_of(const MachineConfig& config) {
  return config.console_utf8 ? TerminalCharset::utf8 : TerminalCharset::gb2312;
}

std::unique_ptr<KeySource> key_source_of(const MachineConfig& config, HostIo& host,
                                         const std::shared_ptr<TerminalSession>& terminal) {
  // A user at a terminal types the keys, unless a script is given.
  if (terminal && config.get("QIVO_KEYS").empty())
    return std::make_unique<TerminalKeySource>(terminal, terminal_charset_of(config));
  std::vector<KeyScriptItem> items;
  std::string error;
  if (!parse_key_script(config.get("QIVO_KEYS"), items, error))
    host.write_err("qivo: QIVO_KEYS: " + error + "\n");
  return std::make_unique<ScriptKeySource>(std::move(items));
}

}  // namespace

bool wants_terminal_display(const MachineConfig& config, const HostIo& host) {
  std::string asked = config.get("QIVO_DISPLAY");
  if (asked == "none") return false;
  bool interactive = host.in_is_terminal() && host.out_is_terminal();
  // Asked for explicitly, the terminal is used whenever there is one.
  return interactive && (asked.empty() || asked == "terminal");
}

std::unique_ptr<Display> make_display(const MachineConfig& config, const Console& console,
                                      std::shared_ptr<TerminalSession> terminal) {
  if (!terminal) return std::make_unique<NoDisplay>();
  AmbiguousWidth ambiguous = config.get("QIVO_TERMINAL_AMBIGUOUS") == "wide"
                                 ? AmbiguousWidth::wide
                                 : AmbiguousWidth::narrow;
  TerminalGraphics graphics = terminal_graphics_of(config.get("QIVO_TERMINAL_GRAPHICS"))
                                  .value_or(TerminalGraphics::automatic);
  return std::make_unique<TerminalDisplay>(std::move(terminal), console, ambiguous, graphics,
                                           terminal_charset_of(config));
}

FrontEnd make_front_end(const MachineConfig& config, HostIo& host, const Console& console,
                        std::shared_ptr<HostFiles> files) {
  std::shared_ptr<TerminalSession> terminal;
  if (wants_terminal_display(config, host)) terminal = std::make_shared<TerminalSession>();
  FrontEnd front;
  front.keys = key_source_of(config, host, terminal);
  front.display = make_display(config, console, terminal);
  front.recorder = std::make_unique<ScreenDumper>(config.get("QIVO_SCREEN"), std::move(files));
  return front;
}

}  // namespace pc
