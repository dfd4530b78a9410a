// The QIVOFONT program: the start-up run that signs on, the far entry that
// the client calls, and the dispatcher of the requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "fontproto/font_request.h"
#include "pc/machine/memory.h"
#include "pc/machine/program.h"
#include "pc/machine/regs.h"

namespace font {

// The block address of the command line: exactly one argument of eight
// lower-case hexadecimal digits, segment then offset.
std::optional<pc::FarPtr> parse_block_address(const std::vector<std::string>& arguments);

// The directory part of the program's path, up to its last '\' or ':'
// (empty when it has none, or under DOS before 3.0, which gives no path).
// Nothing when it would not fit the 39 characters the service keeps.
constexpr std::size_t PROGRAM_DIR_CAPACITY = 39;
std::optional<std::string> program_dir_of(std::string_view program_path, uint16_t dos_version);

class FontService : public pc::Program {
 public:
  explicit FontService(ServiceObserver observer = {}) : observer_(std::move(observer)) {}

  int run(pc::Process& process) override { return font_service_main(process); }
  const ServiceState& state() const { return state_; }

 private:
  int font_service_main(pc::Process& process);
  void sign_on(fontproto::FontRequestBlock& block);
  void font_service_entry(pc::Regs& regs);
  void dispatch_request(pc::FarPtr block_address);

  void print_banner();
  void close_request();
  void init_request(fontproto::FontRequestBlock& block);
  void probe_outline_libraries();
  void assign_dot_slots();
  void build_outline_map();
  bool any_dot_library() const;
  void switch_to_capture_screen();
  void glyph_request(fontproto::FontRequestBlock& block);
  void produce_glyph(fontproto::FontRequestBlock& block);
  void draw_from_route(fontproto::FontRequestBlock& block, const GlyphRoute& route);
  void close_open_libraries();
  void notify() const;

  ServiceState state_;
  ServiceObserver observer_;
  uint16_t psp_ = 0;
  pc::FarPtr entry_{};
  bool resident_ = false;
};

}  // namespace font
