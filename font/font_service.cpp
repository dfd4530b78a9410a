#include "font/detail/font_service.h"

#include <algorithm>
#include <memory>

#include "font/detail/chinese_systems.h"
#include "font/detail/dot_library.h"
#include "font/detail/font_config.h"
#include "font/detail/font_selection.h"
#include "font/detail/glyph_cache.h"
#include "font/detail/outline_library.h"
#include "font/detail/placement.h"
#include "font/detail/string_glyph.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr std::string_view BANNER = "这是QIVO字库接口程序 请您运行QIVOFD\n";
constexpr std::string_view CONFIG_FILE = "QIVOFONT.CFG";
constexpr std::size_t BLOCK_DIGITS = 8;
constexpr uint8_t FIRST_DOS_WITH_PROGRAM_PATH = 3;

// Where the resident image keeps its parts, in paragraphs from the PSP: the
// code right after the PSP, the data after 4 KiB of code. The stack is the
// start-up stack the machine gave the program.
constexpr uint16_t CODE_PARAGRAPH = 0x10;
constexpr uint16_t DATA_PARAGRAPH = 0x110;
constexpr uint16_t ENTRY_OFFSET = 0x0000;
// The frame of font_service_main below the stack top at sign-on; requests
// run on the stack below it.
constexpr uint16_t MAIN_FRAME_BYTES = 0x40;
// The cache's transfer buffer lies in the data segment, clear of the local
// block of a refused start.
constexpr uint16_t TRANSFER_OFFSET = 0x0100;

// The words a glyph request always clears: the clients' effect words, the
// service word and the draw key.
constexpr uint16_t CLEARED_AFTER_GLYPH[] = {fontproto::field::HOLLOW,
                                            fontproto::field::SERVICE_WORD_24,
                                            fontproto::field::DRAW_KEY, fontproto::field::STYLE};

using pc::VIDEO_INTERRUPT;

bool is_block_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

uint16_t hex_word(std::string_view digits) {
  uint16_t v = 0;
  for (char c : digits) v = static_cast<uint16_t>(v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10));
  return v;
}

// Sets a BIOS video mode through interrupt 10h service 00h.
void set_video_mode(pc::Machine& machine, uint8_t mode) {
  pc::Regs regs;
  regs.ax = mode;
  machine.interrupt(VIDEO_INTERRUPT, regs);
}

bool slot_names_library(uint8_t value) {
  return value != 0 && value != SCREEN_CAPTURE_SLOT;
}

}  // namespace

std::optional<pc::FarPtr> parse_block_address(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::nullopt;
  const std::string& digits = arguments[1];
  if (digits.size() != BLOCK_DIGITS || !std::all_of(digits.begin(), digits.end(), is_block_digit))
    return std::nullopt;
  std::string_view d = digits;
  return pc::FarPtr{hex_word(d.substr(0, 4)), hex_word(d.substr(4, 4))};
}

std::optional<std::string> program_dir_of(std::string_view program_path, uint16_t dos_version) {
  uint8_t major = static_cast<uint8_t>(dos_version & 0xFF);
  if (major < FIRST_DOS_WITH_PROGRAM_PATH) return std::string();
  std::size_t end = program_path.find_last_of("\\:");
  if (end == std::string_view::npos) return std::string();
  if (end + 1 > PROGRAM_DIR_CAPACITY) return std::nullopt;
  return std::string(program_path.substr(0, end + 1));
}

void register_qivofont(pc::ProgramRegistry& registry, ServiceObserver observer) {
  registry.add(
      pc::ProgramInfo{"QIVOFONT.EXE", "font service, started by QIVOFD and QIVOZZ",
                      [observer] { return std::make_unique<FontService>(observer); },
                      "QIVOFONT ssssoooo\n"
                      "  started by a client program (QIVOFD, QIVOZZ, the editor) with the\n"
                      "  segment and offset of its request block as eight hexadecimal\n"
                      "  digits; stays resident and answers glyph requests through the\n"
                      "  block. Not a program to start by hand.\n"});
}

int FontService::font_service_main(pc::Process& process) {
  pc::Machine& machine = process.machine();
  state_.machine = &machine;
  psp_ = process.psp();
  std::optional<pc::FarPtr> block = parse_block_address(process.arguments());
  std::optional<std::string> dir = program_dir_of(process.program_path(), machine.dos().version());
  if (!block || !dir) {
    // A directory too long to keep would send every relative name astray:
    // the service refuses to sign on, as for a wrong command line.
    pc::FarPtr local{static_cast<uint16_t>(psp_ + DATA_PARAGRAPH), 0};
    machine.memory().fill(local, 0, fontproto::FONT_REQUEST_BLOCK_SIZE);
    fontproto::FontRequestBlock(machine.memory(), local)
        .set(fontproto::field::REQUEST, fontproto::REQ_BANNER);
    dispatch_request(local);
    return 0;
  }
  fontproto::FontRequestBlock client(machine.memory(), *block);
  sign_on(client);
  state_.program_dir = *dir;
  state_.transfer_buffer =
      pc::FarPtr{static_cast<uint16_t>(psp_ + DATA_PARAGRAPH), TRANSFER_OFFSET}.packed();
  resident_ = true;
  notify();
  process.stay_resident(0);
}

void FontService::sign_on(fontproto::FontRequestBlock& block) {
  pc::Machine& machine = *state_.machine;
  entry_ = pc::FarPtr{static_cast<uint16_t>(psp_ + CODE_PARAGRAPH), ENTRY_OFFSET};
  machine.add_routine_at(entry_, [this](pc::Regs& regs) { font_service_entry(regs); });
  pc::Regs here = machine.cpu_context();
  block.set(fontproto::field::ENTRY_SEGMENT, entry_.segment);
  block.set(fontproto::field::ENTRY_OFFSET, entry_.offset);
  block.set(fontproto::field::SERVICE_DS, static_cast<uint16_t>(psp_ + DATA_PARAGRAPH));
  block.set(fontproto::field::SERVICE_BP, here.sp);
  block.set(fontproto::field::SERVICE_SS, here.ss);
  block.set(fontproto::field::SERVICE_SP, static_cast<uint16_t>(here.sp - MAIN_FRAME_BYTES));
}

void FontService::font_service_entry(pc::Regs& regs) {
  pc::Machine& machine = *state_.machine;
  pc::FarPtr address{machine.stack_argument(regs, 1), machine.stack_argument(regs, 0)};
  fontproto::FontRequestBlock block(machine.memory(), address);
  const pc::Regs caller = regs;
  block.set(fontproto::field::CALLER_SP, regs.sp);
  block.set(fontproto::field::CALLER_SS, regs.ss);
  regs.sp = block.get(fontproto::field::SERVICE_SP);
  regs.ss = block.get(fontproto::field::SERVICE_SS);
  regs.bp = block.get(fontproto::field::SERVICE_BP);
  regs.ds = block.get(fontproto::field::SERVICE_DS);
  dispatch_request(address);
  regs = caller;
  regs.ss = block.get(fontproto::field::CALLER_SS);
  regs.sp = block.get(fontproto::field::CALLER_SP);
}

void FontService::dispatch_request(pc::FarPtr block_address) {
  fontproto::FontRequestBlock block(state_.machine->memory(), block_address);
  uint16_t request = block.get(fontproto::field::REQUEST);
  if (request == fontproto::REQ_BANNER) {
    print_banner();
  } else if (request == fontproto::REQ_CLOSE) {
    close_request();
  } else if (request >= fontproto::REQ_INIT) {
    init_request(block);
  } else if (request == fontproto::REQ_GLYPH) {
    glyph_request(block);
  }
  notify();
}

void FontService::print_banner() {
  pc::Dos& dos = state_.machine->dos();
  std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(dos, 1, "w");
  // Standard output is the only place the banner can go, so a failed write
  // has nowhere to be reported.
  out->puts(pc::gb(BANNER));
  out->close();
}

void FontService::close_request() {
  pc::Machine& machine = *state_.machine;
  close_font_data(state_);
  if (cache_holds_memory(state_)) cache_release(state_);
  close_open_libraries();
  if (state_.saved_video_mode != NO_VIDEO_MODE) {
    set_video_mode(machine, state_.saved_video_mode);
    state_.saved_video_mode = NO_VIDEO_MODE;
  }
  state_.initialised = false;
  if (!resident_) return;
  // The service's image goes with its last request: the entry no longer
  // leads anywhere.
  resident_ = false;
  machine.remove_routine(entry_);
  machine.release_resident(psp_);
}

void FontService::close_open_libraries() {
  if (state_.current_outline >= 0) close_outline_library(state_);
  if (state_.current_dot_library >= 0) close_dot_library(state_);
}

void FontService::init_request(fontproto::FontRequestBlock& block) {
  // A repeated init starts again from the files closed and built-in settings.
  close_open_libraries();
  state_.settings = FontSettings{};
  read_font_config(state_.machine->dos(), state_.program_dir + std::string(CONFIG_FILE),
                   state_.settings);
  probe_outline_libraries();
  state_.system_font = SystemFont{};
  if (!outline_fonts_available(state_)) state_.system_font = probe_chinese_systems(state_);
  assign_dot_slots();
  if (!state_.system_font.in_use()) {
    if (outline_fonts_available(state_))
      build_outline_map();
    else if (!any_dot_library())
      switch_to_capture_screen();
  }
  state_.size_map = build_size_map(state_.slot_library, outline_fonts_available(state_));
  uint16_t status = static_cast<uint16_t>(open_font_data(state_));
  block.set(fontproto::field::STATUS, status);
  if (status == 0) cache_init(state_, block.get(fontproto::field::REQUEST));
  state_.initialised = true;
}

void FontService::probe_outline_libraries() {
  state_.first_outline = 0;
  state_.outline_map.fill(OUTLINE_PRESENT);
  // What an earlier init found must not send a library of this one to the
  // wrong decoder: the curve opener records the kinds afresh.
  state_.outline_kind.fill(OUTLINE_VECTOR);
  state_.curve_style.fill(CurveStyle{});
  for (int t = 0; t < OUTLINE_TYPEFACES; ++t) {
    if (open_outline_library(state_, t)) {
      if (t < SYMBOL_OUTLINE_TYPEFACE && state_.first_outline == 0) state_.first_outline = t + 1;
      close_outline_library(state_);
      continue;
    }
    state_.outline_map[static_cast<std::size_t>(t)] = OUTLINE_ABSENT;
    // Without the symbol library no outline font is used at all.
    if (t == SYMBOL_OUTLINE_TYPEFACE) state_.first_outline = 0;
  }
}

void FontService::assign_dot_slots() {
  state_.slot_library.fill(0);
  state_.slot_library[slot_of_letter('A')] = SCREEN_CAPTURE_SLOT;
  state_.slot_library[slot_of_letter('F')] = SCREEN_CAPTURE_SLOT;
  if (state_.system_font.in_use()) return;
  for (int n = 0; n < DOT_LIBRARIES; ++n) {
    std::string_view slots = dot_library_slots(n);
    bool candidate =
        dot_library_always_tried(n) || std::any_of(slots.begin(), slots.end(), [&](char c) {
          return state_.slot_library[slot_of_letter(c)] == 0;
        });
    if (!candidate || open_dot_library(state_, n) != DOT_OPENED) continue;
    for (char c : slots) state_.slot_library[slot_of_letter(c)] = static_cast<uint8_t>(n + 1);
    close_dot_library(state_);
  }
}

void FontService::build_outline_map() {
  uint8_t stand_in = static_cast<uint8_t>(state_.first_outline - 1);
  for (std::size_t t = 0; t < state_.outline_map.size(); ++t) {
    uint8_t& entry = state_.outline_map[t];
    entry = entry == OUTLINE_PRESENT ? static_cast<uint8_t>(t) : stand_in;
  }
}

bool FontService::any_dot_library() const {
  // Slot A is left out: the symbols alone cannot serve the Chinese rows.
  return std::any_of(state_.slot_library.begin() + 1, state_.slot_library.end(),
                     slot_names_library);
}

void FontService::switch_to_capture_screen() {
  pc::Machine& machine = *state_.machine;
  // Only the first switch knows the mode to give back.
  if (state_.saved_video_mode != NO_VIDEO_MODE) return;
  state_.saved_video_mode = machine.memory().peek8({pc::bda::SEGMENT, pc::bda::VIDEO_MODE});
  if (state_.saved_video_mode != GRAPHICS_MODE_12H) set_video_mode(machine, GRAPHICS_MODE_12H);
}

void FontService::glyph_request(fontproto::FontRequestBlock& block) {
  // A glyph before the init request would read tables that describe no
  // library: it is refused.
  if (!state_.initialised) return;
  bool report_asked = block.get(fontproto::field::CACHE_REPORT) == fontproto::CACHE_REPORT_ASK;
  uint16_t report = fontproto::CACHE_REPORT_NOT_CACHED;
  if (block.get(fontproto::field::CHAR_CODE) == STRING_MODE_CODE) {
    draw_component_string(state_, block,
                          [this](fontproto::FontRequestBlock& b) { produce_glyph(b); });
    // The components' own routes are not what the request took.
    state_.last_route = GlyphRoute{RouteKind::string_mode};
  } else {
    produce_glyph(block);
    if (state_.last_cache_result.kind == CacheLookup::hit)
      report = fontproto::CACHE_REPORT_HIT;
    else if (state_.last_cache_result.kind == CacheLookup::store_slot)
      report = fontproto::CACHE_REPORT_DRAWN;
  }
  if (report_asked) block.set(fontproto::field::CACHE_REPORT, report);
  for (uint16_t offset : CLEARED_AFTER_GLYPH) block.set(offset, 0);
}

void FontService::produce_glyph(fontproto::FontRequestBlock& block) {
  if ((block.get(fontproto::field::FLAGS) & fontproto::FLAG_EXACT_SIZE) == 0)
    limit_glyph_size(block);
  CacheResult cache = cache_lookup(state_, block);
  state_.last_cache_result = cache;
  if (cache.kind == CacheLookup::hit) {
    state_.last_route = GlyphRoute{RouteKind::cache_hit};
    return;
  }
  uint16_t code = block.get(fontproto::field::CHAR_CODE);
  GlyphRoute route;
  if (code >> 8 == 0) {
    route.kind = RouteKind::single_byte;
  } else if (is_table_line_char(code) && draw_table_line_glyph(state_, block)) {
    route.kind = RouteKind::table_line;
    block.set(fontproto::field::SHIFT_X, 0);
    block.set(fontproto::field::SHIFT_Y, 0);
  } else if (state_.system_font.in_use() && !is_special_symbol(code)) {
    route.kind = RouteKind::system_font;
  } else {
    route = choose_dot_or_outline(state_, code, block.get(fontproto::field::TYPEFACE),
                                  block.get(fontproto::field::WIDTH),
                                  block.get(fontproto::field::HEIGHT));
  }
  state_.last_route = route;
  draw_from_route(block, route);
  if (cache.kind == CacheLookup::store_slot) cache_store(state_, block, cache.slot);
}

void FontService::draw_from_route(fontproto::FontRequestBlock& block, const GlyphRoute& route) {
  std::optional<DotGlyph> glyph;
  switch (route.kind) {
    case RouteKind::single_byte:
      read_single_byte_glyph(state_, block);
      return;
    case RouteKind::system_font:
      glyph = read_system_glyph(state_, block);
      break;
    case RouteKind::dot_matrix:
      if (route.library == SCREEN_CAPTURE_LIBRARY)
        glyph = capture_screen_glyph(state_, block.get(fontproto::field::CHAR_CODE));
      else if (route.library >= 0)
        glyph = read_dot_glyph(state_, block.get(fontproto::field::CHAR_CODE), route.library,
                               route.slot);
      break;
    case RouteKind::outline:
      if (draw_outline_glyph(state_, block, route.outline_typeface) <= 0)
        block.set(fontproto::field::STATUS, 1);
      return;
    default:
      return;
  }
  if (glyph) place_glyph(state_, block, *glyph);
  block.set(fontproto::field::SHIFT_X, 0);
  block.set(fontproto::field::SHIFT_Y, 0);
}

void FontService::notify() const {
  if (observer_) observer_(state_);
}

}  // namespace font
