#include "font/detail/glyph_cache.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

using pc::MULTIPLEX_INTERRUPT;
constexpr uint16_t XMS_INSTALLED_CHECK = 0x4300;
constexpr uint8_t XMS_INSTALLED = 0x80;
constexpr uint16_t XMS_ENTRY_QUERY = 0x4310;
constexpr uint8_t XMS_LARGEST_FREE = 0x08;
constexpr uint8_t XMS_ALLOCATE = 0x09;
constexpr uint8_t XMS_FREE = 0x0A;
constexpr uint8_t XMS_MOVE = 0x0B;

using pc::EMS_INTERRUPT;
constexpr const char* EMS_DEVICE = "EMMXXXX0";
constexpr uint8_t EMS_STATUS = 0x40;
constexpr uint8_t EMS_PAGE_FRAME = 0x41;
constexpr uint8_t EMS_FREE_PAGES = 0x42;
constexpr uint8_t EMS_ALLOCATE = 0x43;
constexpr uint16_t EMS_MAP_PAGE_0 = 0x4400;
constexpr uint8_t EMS_DEALLOCATE = 0x45;
constexpr uint8_t EMS_TOO_FEW_TOTAL_PAGES = 0x87;
constexpr uint8_t EMS_TOO_FEW_FREE_PAGES = 0x88;
constexpr uint32_t EMS_PAGE_KB = 16;
constexpr uint32_t EMS_PAGE_BYTES = EMS_PAGE_KB * 1024;

using pc::SYSTEM_INTERRUPT;
constexpr uint8_t EXTENDED_SIZE = 0x88;
constexpr uint8_t EXTENDED_MOVE = 0x87;
constexpr uint32_t EXTENDED_RESERVED_KB = 280;
constexpr uint32_t EXTENDED_USABLE_KB = 15080;
constexpr uint32_t EXTENDED_LOWEST_START_KB = 384;
constexpr uint32_t ONE_MEGABYTE = 0x100000;
constexpr uint8_t DATA_SEGMENT_ACCESS = 0x93;

// 255 * 64: the highest counter whose quotient by AGE_UNIT still fits the one-byte age of a
// directory entry.
constexpr uint16_t AGE_START = 16320;
// One unit above zero, so that the first glyphs stored get age 1 (65 / 64) while unused entries
// stay at 0 and are chosen first by eviction_winner.
constexpr uint16_t AGE_EMPTIED = 64;
constexpr uint16_t AGE_UNIT = 64;
// The top bit of an entry's last word, whose other 15 bits are the advance. While it is set,
// try_hit does not recompute the record's check row.
constexpr uint16_t KNOWN_GOOD = 0x8000;
constexpr uint16_t NEVER_VERIFIED_BELOW = 256;
constexpr uint8_t CHECK_ROW_START = 0x0F;

// The transfer buffer: the move structures first, then the data window.
constexpr uint16_t MOVE_STRUCTURE = 0x00;
constexpr uint16_t DESCRIPTOR_TABLE = 0x10;
constexpr uint16_t DESCRIPTOR_TABLE_BYTES = 48;
// The window begins where the descriptor table ends: 0x10 + 48 = 0x40. The transfer buffer
// therefore has to hold 0x40 + 4096 bytes.
constexpr uint16_t DATA_WINDOW = 0x40;
constexpr uint32_t DATA_WINDOW_BYTES = 4096;

constexpr char SIGNATURE_TAG[] = "QIVOFONT CACHE 1";

pc::Machine& machine_of(ServiceState& state) {
  return *state.machine;
}

pc::FarPtr buffer_at(const ServiceState& state, uint16_t offset) {
  return pc::FarPtr::unpack(state.transfer_buffer) + offset;
}

uint16_t word_at(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void put_word(std::span<uint8_t> bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// --- the three memory kinds ---

pc::Regs xms_call(ServiceState& state, uint8_t function, uint16_t dx = 0) {
  pc::Regs regs = machine_of(state).cpu_context();
  regs.set_ah(function);
  regs.dx = dx;
  machine_of(state).far_call(pc::FarPtr::unpack(state.cache.xms_entry), regs, {});
  return regs;
}

pc::Regs ems_call(ServiceState& state, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  pc::Regs regs = machine_of(state).cpu_context();
  regs.ax = ax;
  regs.bx = bx;
  regs.dx = dx;
  machine_of(state).interrupt(EMS_INTERRUPT, regs);
  return regs;
}

uint16_t ems_function(uint8_t function) {
  return static_cast<uint16_t>(function << 8);
}

// One piece through the conventional window: an XMS move or a BIOS block
// move between the window and the cache memory. False when it failed.
bool move_piece(ServiceState& state, uint32_t length, uint32_t offset, CacheDirection direction) {
  pc::Memory& memory = machine_of(state).memory();
  pc::FarPtr window = buffer_at(state, DATA_WINDOW);
  if (state.cache.type == CACHE_XMS) {
    pc::FarPtr move = buffer_at(state, MOVE_STRUCTURE);
    bool to_cache = direction == CacheDirection::to_cache;
    memory.poke32(move, length);
    // In the XMS move structure, handle 0 stands for conventional memory, and the offset beside it
    // is then read as a packed segment:offset pointer rather than a linear offset.
    memory.poke16(move + 4, to_cache ? 0 : state.cache.handle);
    memory.poke32(move + 6, to_cache ? window.packed() : offset);
    memory.poke16(move + 0x0A, to_cache ? state.cache.handle : 0);
    memory.poke32(move + 0x0C, to_cache ? offset : window.packed());
    pc::Regs regs = machine_of(state).cpu_context();
    regs.set_ah(XMS_MOVE);
    regs.ds = move.segment;
    regs.si = move.offset;
    machine_of(state).far_call(pc::FarPtr::unpack(state.cache.xms_entry), regs, {});
    return regs.ax == 1;
  }
  pc::FarPtr table = buffer_at(state, DESCRIPTOR_TABLE);
  memory.fill(table, 0, DESCRIPTOR_TABLE_BYTES);
  // The cache's offsets count from start_kb above the first megabyte. With start_kb 384, offset 0
  // lies at 0x100000 + 0x60000 = 0x160000, which the descriptor holds as low word 0x0000 and high
  // byte 0x16.
  uint32_t extended = ONE_MEGABYTE + state.cache.start_kb * 1024 + offset;
  uint32_t conventional = window.linear();
  auto descriptor = [&](uint16_t at, uint32_t address) {
    memory.poke16(table + at, static_cast<uint16_t>(length));
    memory.poke16(table + (at + 2), static_cast<uint16_t>(address));
    memory.poke8(table + (at + 4), static_cast<uint8_t>(address >> 16));
    memory.poke8(table + (at + 5), DATA_SEGMENT_ACCESS);
  };
  bool to_cache = direction == CacheDirection::to_cache;
  // The BIOS expects six 8-byte descriptors with the source third, at 0x10, and the destination
  // fourth, at 0x18. The others stay zero for the BIOS to use, which is why the whole table is
  // cleared before each move.
  descriptor(0x10, to_cache ? conventional : extended);
  descriptor(0x18, to_cache ? extended : conventional);
  pc::Regs regs = machine_of(state).cpu_context();
  regs.set_ah(EXTENDED_MOVE);
  regs.cx = static_cast<uint16_t>(length / 2);
  regs.es = table.segment;
  regs.si = table.offset;
  machine_of(state).interrupt(SYSTEM_INTERRUPT, regs);
  return !regs.carry;
}

// Cuts the transfer into pieces that fit the window: 9000 bytes go as 4096, 4096 and 808. The
// window is shared by all transfers, so a piece must be copied out before the next one is moved
// in.
void transfer_through_window(ServiceState& state, std::span<uint8_t> buffer, uint32_t offset,
                             CacheDirection direction) {
  pc::Memory& memory = machine_of(state).memory();
  pc::FarPtr window = buffer_at(state, DATA_WINDOW);
  for (std::size_t done = 0; done < buffer.size();) {
    uint32_t piece =
        static_cast<uint32_t>(std::min<std::size_t>(DATA_WINDOW_BYTES, buffer.size() - done));
    std::span<uint8_t> part = buffer.subspan(done, piece);
    uint32_t at = offset + static_cast<uint32_t>(done);
    if (direction == CacheDirection::to_cache) {
      memory.write(window, part);
      move_piece(state, piece, at, direction);
    } else {
      // A move that fails gives zeros, which fail every check.
      if (move_piece(state, piece, at, direction))
        memory.read(window, part);
      else
        std::ranges::fill(part, uint8_t{0});
    }
    done += piece;
  }
}

// Maps one logical page at a time into the first 16 KB of the page frame, so no piece may cross a
// page boundary. Offset 20000 is byte 3616 of page 1, and at most 12768 bytes can follow before
// page 2 has to be mapped. When a mapping fails the transfer ends there, and the rest of a buffer
// being read keeps its former contents.
void transfer_through_frame(ServiceState& state, std::span<uint8_t> buffer, uint32_t offset,
                            CacheDirection direction) {
  pc::Memory& memory = machine_of(state).memory();
  for (std::size_t done = 0; done < buffer.size();) {
    uint32_t at = offset + static_cast<uint32_t>(done);
    uint16_t page = static_cast<uint16_t>(at / EMS_PAGE_BYTES);
    uint32_t in_page = at % EMS_PAGE_BYTES;
    std::size_t piece = std::min<std::size_t>(EMS_PAGE_BYTES - in_page, buffer.size() - done);
    pc::Regs mapped = ems_call(state, EMS_MAP_PAGE_0, page, state.cache.handle);
    if (mapped.ah() != 0) return;
    pc::FarPtr frame{state.cache.ems_frame, static_cast<uint16_t>(in_page)};
    std::span<uint8_t> part = buffer.subspan(done, piece);
    if (direction == CacheDirection::to_cache)
      memory.write(frame, part);
    else
      memory.read(frame, part);
    done += piece;
  }
}

// --- acquiring the memory ---

uint32_t xms_largest_free(ServiceState& state) {
  pc::Regs regs = machine_of(state).cpu_context();
  regs.ax = XMS_INSTALLED_CHECK;
  machine_of(state).interrupt(MULTIPLEX_INTERRUPT, regs);
  if (regs.al() != XMS_INSTALLED) return 0;
  regs = machine_of(state).cpu_context();
  regs.ax = XMS_ENTRY_QUERY;
  machine_of(state).interrupt(MULTIPLEX_INTERRUPT, regs);
  state.cache.xms_entry = pc::FarPtr{regs.es, regs.bx}.packed();
  if (state.cache.xms_entry == 0) return 0;
  return xms_call(state, XMS_LARGEST_FREE).ax;
}

// The presence of the EMS driver is tested by opening its device name, because interrupt 0x67 may
// lead nowhere useful when no driver has claimed it.
bool ems_device_present(ServiceState& state) {
  pc::Dos& dos = machine_of(state).dos();
  pc::DosResult<uint16_t> opened = dos.open(EMS_DEVICE, pc::OpenMode::read);
  if (!opened.ok()) return false;
  dos.close(opened.value);
  return true;
}

// Also stores the page frame's segment, which transfer_through_frame needs later. Any failing call
// counts as no free pages.
uint32_t ems_free_pages(ServiceState& state) {
  if (!ems_device_present(state)) return 0;
  if (ems_call(state, ems_function(EMS_STATUS)).ah() != 0) return 0;
  pc::Regs frame = ems_call(state, ems_function(EMS_PAGE_FRAME));
  if (frame.ah() != 0) return 0;
  state.cache.ems_frame = frame.bx;
  pc::Regs pages = ems_call(state, ems_function(EMS_FREE_PAGES));
  return pages.ah() == 0 ? pages.bx : 0;
}

// EMS pages, one fewer after every "not enough pages"; 0 when none came.
uint32_t allocate_ems(ServiceState& state, uint32_t free_pages) {
  // The request is rounded up to whole pages, as 100 KB would need (100 + 15) / 16 = 7, and then
  // held to what the driver reported free.
  uint32_t want = std::min((CACHE_REQUEST_KB + EMS_PAGE_KB - 1) / EMS_PAGE_KB, free_pages);
  for (; want > 0; --want) {
    pc::Regs r = ems_call(state, ems_function(EMS_ALLOCATE), static_cast<uint16_t>(want));
    if (r.ah() == 0) {
      state.cache.handle = r.dx;
      return want;
    }
    if (r.ah() != EMS_TOO_FEW_TOTAL_PAGES && r.ah() != EMS_TOO_FEW_FREE_PAGES) return 0;
  }
  return 0;
}

// Asks for 1 KB less after each refusal, whatever its cause, until a block is granted or nothing
// is left to ask for.
uint32_t allocate_xms(ServiceState& state, uint32_t free_kb) {
  for (uint32_t want = std::min(CACHE_REQUEST_KB, free_kb); want > 0; --want) {
    pc::Regs r = xms_call(state, XMS_ALLOCATE, static_cast<uint16_t>(want));
    if (r.ax == 1) {
      state.cache.handle = r.dx;
      return want;
    }
  }
  return 0;
}

// The top of BIOS extended memory, above what other programs are taken to
// use at its bottom.
void take_extended_memory(ServiceState& state) {
  pc::Regs regs = machine_of(state).cpu_context();
  regs.set_ah(EXTENDED_SIZE);
  machine_of(state).interrupt(SYSTEM_INTERRUPT, regs);
  // Signed 64-bit values are used because the size computed below can fall under zero, which an
  // unsigned type would turn into a huge block.
  int64_t total = regs.carry ? 0 : regs.ax;
  if (total <= EXTENDED_RESERVED_KB) return;
  int64_t usable = std::min<int64_t>(total - EXTENDED_RESERVED_KB, EXTENDED_USABLE_KB);
  int64_t start = 0;
  int64_t size = usable;
  if (usable > CACHE_REQUEST_KB) {
    start = usable - CACHE_REQUEST_KB;
    size = CACHE_REQUEST_KB;
  }
  // Raising the start to 384 KB shortens the block and leaves its end in place. With 1000 KB
  // reported, 720 are usable; if the request covers them all, the block shrinks from 0..720 to
  // 384..720, or 336 KB. With only 300 usable the size becomes -84 and nothing is taken.
  if (start < EXTENDED_LOWEST_START_KB) {
    size -= EXTENDED_LOWEST_START_KB - start;
    start = EXTENDED_LOWEST_START_KB;
  }
  if (size <= 0) return;
  state.cache.type = CACHE_EXTENDED;
  state.cache.start_kb = static_cast<uint32_t>(start);
  state.cache.size_kb = static_cast<uint32_t>(size);
}

// Mode 'N' takes nothing, 'E' tries EMS alone and 'X' XMS alone; other letters try both, and 'A'
// may fall back on BIOS extended memory when neither has anything free. EMS is allocated first,
// since its real yield is known only then, and is kept if it exceeds the largest free XMS block.
// For example, 40 pages make 640 KB: they win against 500 KB of XMS but are given back against
// 640.
void acquire_memory(ServiceState& state, char mode) {
  GlyphCacheMemory& cache = state.cache;
  uint32_t xms_free = 0;
  uint32_t ems_pages = 0;
  if (mode != 'N' && mode != 'E') xms_free = xms_largest_free(state);
  if (mode != 'N' && mode != 'X') ems_pages = ems_free_pages(state);
  bool ems_taken = false;
  if (ems_pages > 0) {
    uint32_t pages = allocate_ems(state, ems_pages);
    if (pages > 0 && pages * EMS_PAGE_KB > xms_free) {
      cache.type = CACHE_EMS;
      cache.size_kb = pages * EMS_PAGE_KB;
      ems_taken = true;
    } else if (pages > 0) {
      ems_call(state, ems_function(EMS_DEALLOCATE), 0, cache.handle);
    }
  }
  // The larger XMS block serves when EMS was given back for it.
  if (!ems_taken && xms_free > 0) {
    uint32_t kb = allocate_xms(state, xms_free);
    if (kb > 0) {
      cache.type = CACHE_XMS;
      cache.size_kb = kb;
    }
  }
  if (ems_pages == 0 && xms_free == 0 && mode == 'A') take_extended_memory(state);
}

// --- the directory ---

std::span<uint8_t> entry_of(GlyphCacheMemory& cache, int slot) {
  return std::span(cache.directory)
      .subspan(static_cast<std::size_t>(slot) * CACHE_ENTRY_BYTES, CACHE_ENTRY_BYTES);
}

void write_directory(ServiceState& state) {
  cache_transfer(state, state.cache.directory, 0, CacheDirection::to_cache);
}

void read_directory(ServiceState& state) {
  cache_transfer(state, state.cache.directory, 0, CacheDirection::from_cache);
}

// Unused entries get a valid check byte too; without it directory_checks would reject the
// directory at the next init because of slots that were never filled.
void empty_directory(ServiceState& state) {
  GlyphCacheMemory& cache = state.cache;
  std::fill(cache.directory.begin(), cache.directory.end(), uint8_t{0});
  for (int j = 0; j < CACHE_ENTRIES; ++j) {
    std::span<uint8_t> e = entry_of(cache, j);
    e[9] = cache_check_byte(j, e.first(CACHE_KEY_BYTES));
  }
  cache.age_counter = AGE_EMPTIED;
  write_directory(state);
}

bool directory_checks(GlyphCacheMemory& cache) {
  for (int j = 0; j < CACHE_ENTRIES; ++j) {
    std::span<uint8_t> e = entry_of(cache, j);
    if (e[9] != cache_check_byte(j, e.first(CACHE_KEY_BYTES))) return false;
  }
  return true;
}

// The font-source decisions of this init, with the cache's own geometry, so
// that a cache left by another configuration is not taken for this one.
std::array<uint8_t, CACHE_SIGNATURE_BYTES> signature_of(const ServiceState& state) {
  std::array<uint8_t, CACHE_SIGNATURE_BYTES> s{};
  std::size_t at = 0;
  auto put = [&](std::span<const uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<std::ptrdiff_t>(at));
    at += bytes.size();
  };
  put(state.slot_library);
  put(state.size_map);
  put(state.outline_map);
  put(std::span(reinterpret_cast<const uint8_t*>(state.outline_kind.data()), OUTLINE_TYPEFACES));
  put(std::span(reinterpret_cast<const uint8_t*>(SIGNATURE_TAG), sizeof SIGNATURE_TAG - 1));
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at++] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(state.cache.size_kb);
  put32(state.cache.slot_size);
  return s;
}

uint32_t signature_offset(uint32_t slot_size) {
  return CACHE_DIRECTORY_BYTES + 8 + CACHE_ENTRIES * slot_size;
}

uint32_t record_offset(const GlyphCacheMemory& cache, int slot) {
  return CACHE_DIRECTORY_BYTES + static_cast<uint32_t>(slot) * cache.slot_size;
}

// --- records ---

struct Key {
  std::array<uint8_t, CACHE_KEY_BYTES> bytes{};
  uint32_t width = 0;
  uint32_t height = 0;
};

Key key_of(const fontproto::FontRequestBlock& block) {
  Key k;
  k.width = block.get(fontproto::field::WIDTH);
  k.height = block.get(fontproto::field::HEIGHT);
  uint16_t attribute = static_cast<uint16_t>(block.get(fontproto::field::TYPEFACE) * 256 +
                                             (block.get(fontproto::field::ROTATION) / 90) * 4 +
                                             (block.get(fontproto::field::MIRROR) & 3));
  put_word(k.bytes, 0, block.get(fontproto::field::CHAR_CODE));
  put_word(k.bytes, 2, static_cast<uint16_t>(k.width));
  put_word(k.bytes, 4, static_cast<uint16_t>(k.height));
  put_word(k.bytes, 6, attribute);
  return k;
}

uint32_t row_bytes_of(uint32_t width) {
  return (width + 7) / 8;
}

// The check row: a CRC over every byte of the glyph's rows, as wide as the
// row allows up to 32 bits, then, past its fourth byte, each column's bytes
// XORed down from 0x0F. A plain XOR of the columns lets two flips of one
// bit in two rows cancel; the CRC's polynomials tell every one- and two-bit
// change apart over more bits than a glyph of two or more bytes a row has
// (one-byte rows: up to 30 rows). Nothing stored outside this run relies on
// the check: a record that fails it is drawn again and overwritten.
struct CheckCrc {
  uint32_t bits;
  uint32_t polynomial;
};
constexpr std::array<CheckCrc, 4> CHECK_CRCS = {
    {{8, 0x1D}, {16, 0x1021}, {24, 0x864CFB}, {32, 0x04C11DB7}}};

uint32_t crc_of(std::span<const uint8_t> bytes, const CheckCrc& crc) {
  uint32_t top = 1u << (crc.bits - 1);
  uint32_t mask = crc.bits == 32 ? 0xFFFFFFFFu : (1u << crc.bits) - 1;
  uint32_t r = mask;
  for (uint8_t b : bytes)
    for (int bit = 7; bit >= 0; --bit) {
      bool feedback = ((r & top) != 0) != (((b >> bit) & 1) != 0);
      r = ((r << 1) ^ (feedback ? crc.polynomial : 0)) & mask;
    }
  return r;
}

void make_check_row(std::span<const uint8_t> rows, uint32_t row_bytes, uint32_t height,
                    std::span<uint8_t> check) {
  std::fill(check.begin(), check.end(), CHECK_ROW_START);
  uint32_t crc_bytes = std::min<uint32_t>(row_bytes, CHECK_CRCS.size());
  if (crc_bytes == 0) return;
  uint32_t crc = crc_of(rows.first(row_bytes * height), CHECK_CRCS[crc_bytes - 1]);
  for (uint32_t i = 0; i < crc_bytes; ++i)
    check[i] = static_cast<uint8_t>(crc >> (8 * (crc_bytes - 1 - i)));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t i = crc_bytes; i < row_bytes; ++i) check[i] ^= rows[y * row_bytes + i];
}

// Expects the record layout of cache_store: the key, the glyph rows without gaps, then one check
// row.
bool check_row_holds(std::span<const uint8_t> record, uint32_t row_bytes, uint32_t height) {
  std::vector<uint8_t> check(row_bytes);
  std::span<const uint8_t> rows = record.subspan(CACHE_KEY_BYTES, row_bytes * height);
  make_check_row(rows, row_bytes, height, check);
  return std::equal(check.begin(), check.end(),
                    record.begin() + CACHE_KEY_BYTES + row_bytes * height);
}

// The client's bitmap, row by row, as linear addresses that stay inside
// the first megabyte and the segment above it.
constexpr uint32_t END_OF_MEMORY = 0xFFFF0 + 0x10000;

// Picks the highest segment possible, which keeps the offset small so that a row does not wrap at
// the end of its segment: 0x12345 becomes 1234:0005. Above 0xFFFF0 the segment stays at 0xFFFF and
// the offset grows instead, so 0x10FFE0 becomes FFFF:FFF0.
pc::FarPtr normalised(uint32_t linear) {
  uint16_t segment = static_cast<uint16_t>(std::min<uint32_t>(linear >> 4, 0xFFFF));
  return {segment, static_cast<uint16_t>(linear - uint32_t{segment} * 16)};
}

bool client_rows_fit(const fontproto::FontRequestBlock& block, uint32_t row_bytes,
                     uint32_t height) {
  uint32_t stride = block.get(fontproto::field::OUT_ROW_BYTES);
  if (row_bytes > stride || height > block.get(fontproto::field::OUT_ROWS)) return false;
  uint64_t end = uint64_t{block.out_bitmap().linear()} + uint64_t{stride} * height;
  return end <= END_OF_MEMORY;
}

void copy_rows(pc::Memory& memory, const fontproto::FontRequestBlock& block,
               std::span<uint8_t> rows, uint32_t row_bytes, uint32_t height, bool into_client) {
  uint32_t start = block.out_bitmap().linear();
  uint32_t stride = block.get(fontproto::field::OUT_ROW_BYTES);
  for (uint32_t y = 0; y < height; ++y) {
    pc::FarPtr p = normalised(start + y * stride);
    std::span<uint8_t> row = rows.subspan(y * row_bytes, row_bytes);
    if (into_client)
      memory.write(p, row);
    else
      memory.read(p, row);
  }
}

bool cacheable(const ServiceState& state, const fontproto::FontRequestBlock& block,
               const Key& key) {
  const GlyphCacheMemory& cache = state.cache;
  if (cache.slot_size == 0) return false;
  if (cache_record_length(key.width, key.height) > cache.slot_size) return false;
  if (block.get(fontproto::field::SHIFT_X) != 0 || block.get(fontproto::field::SHIFT_Y) != 0)
    return false;
  if (block.get(fontproto::field::FLAGS) & fontproto::FLAG_EXACT_SIZE) return false;
  // A glyph the service may not draw would be stored blank and later drawn
  // blank for a client that may.
  if (block.get(fontproto::field::DRAW_KEY) != fontproto::DRAW_KEY_VALUE) return false;
  return client_rows_fit(block, row_bytes_of(key.width), key.height);
}

// Advances the clock by one per cacheable lookup and rescales it before an age could outgrow its
// byte. At 16321, k is 127: the counter drops by 64 * 127 to 8193 and each age drops by 127,
// stopping at 0, so an age of 255 becomes 128. Since both move by the same amount, ages that do
// not reach 0 keep their distance from the counter.
void age_entries(ServiceState& state) {
  GlyphCacheMemory& cache = state.cache;
  ++cache.age_counter;
  if (cache.age_counter <= AGE_START) return;
  uint16_t k = static_cast<uint16_t>(cache.age_counter / 128);
  cache.age_counter = static_cast<uint16_t>(cache.age_counter - AGE_UNIT * k);
  for (int j = 0; j < CACHE_ENTRIES; ++j) {
    uint8_t& age = entry_of(cache, j)[8];
    age = static_cast<uint8_t>(age > k ? age - k : 0);
  }
  write_directory(state);
}

// Draws record j into the client's bitmap when it holds the key and its
// rows pass their check.
bool try_hit(ServiceState& state, fontproto::FontRequestBlock& block, const Key& key, int slot) {
  GlyphCacheMemory& cache = state.cache;
  std::span<uint8_t> entry = entry_of(cache, slot);
  uint16_t value = word_at(entry, 10);
  uint32_t row_bytes = row_bytes_of(key.width);
  std::vector<uint8_t> record(cache_record_length(key.width, key.height));
  cache_transfer(state, record, record_offset(cache, slot), CacheDirection::from_cache);
  block.set(fontproto::field::ADVANCE, static_cast<uint16_t>(value & ~KNOWN_GOOD));
  bool keys_agree = std::equal(key.bytes.begin(), key.bytes.end(), record.begin());
  if (value < NEVER_VERIFIED_BELOW && !keys_agree) return false;
  if ((value & KNOWN_GOOD) == 0 && !check_row_holds(record, row_bytes, key.height)) return false;
  copy_rows(state.machine->memory(), block,
            std::span(record).subspan(CACHE_KEY_BYTES, row_bytes * key.height), row_bytes,
            key.height, true);
  entry[8] = static_cast<uint8_t>(cache.age_counter / AGE_UNIT);
  put_word(entry, 10, static_cast<uint16_t>(value | KNOWN_GOOD));
  cache_transfer(state, entry.subspan(8, 4), static_cast<uint32_t>(slot) * CACHE_ENTRY_BYTES + 8,
                 CacheDirection::to_cache);
  return true;
}

// Chooses the entry unused for longest. With the counter at 8193, age 100 scores 1793 and age 120
// scores 513, so the first is replaced. Equal scores go to the lower slot, and slot 0 is the
// answer when no score is above 0.
int eviction_winner(GlyphCacheMemory& cache) {
  int winner = 0;
  uint16_t best = 0;
  for (int j = 0; j < CACHE_ENTRIES; ++j) {
    uint16_t score = static_cast<uint16_t>(cache.age_counter - AGE_UNIT * entry_of(cache, j)[8]);
    if (score > best) {
      best = score;
      winner = j;
    }
  }
  return winner;
}

}  // namespace

uint32_t cache_slot_size(uint32_t kb) {
  if (kb <= CACHE_SAVE_AREA_KB) return 0;
  // 20960 bytes are held back before the rest is divided, and the directory, the 8-byte gap and
  // the signature must fit in them to stay clear of the save area. With 20 KB above the save area
  // the result is 20480 - 20960 = -480, hence the signed type, and the slot size becomes 0, which
  // turns caching off.
  int64_t bytes = (int64_t{kb} - CACHE_SAVE_AREA_KB) * 1024 - 20960;
  return bytes > 0 ? static_cast<uint32_t>(bytes / CACHE_ENTRIES) : 0;
}

uint32_t cache_record_length(uint32_t width, uint32_t height) {
  // One row more than the glyph has, for the check row, plus the key, rounded up to an even length
  // for the word-based moves. With an 8-byte key, a 24 x 24 glyph takes 3 * 25 + 8 = 83 bytes,
  // made 84.
  uint32_t n = row_bytes_of(width) * (height + 1) + CACHE_KEY_BYTES;
  return n + (n & 1);
}

// Seeding with the slot number means a valid entry copied to another slot no longer checks. For
// slot 5, an 8-byte key and a first byte of 0x41, the first step gives (0x05 ^ 0x41) + 8 = 0x4C.
uint8_t cache_check_byte(int slot, std::span<const uint8_t> key) {
  uint8_t c = static_cast<uint8_t>(slot);
  for (std::size_t i = 0; i < CACHE_KEY_BYTES; ++i)
    c = static_cast<uint8_t>((c ^ key[i]) + (CACHE_KEY_BYTES - i));
  return c;
}

// A refused read leaves the buffer unchanged, so callers that must notice it, such as cache_init
// with its signature and try_hit with its record, pass buffers that start as zeros.
void cache_transfer(ServiceState& state, std::span<uint8_t> buffer, uint32_t offset,
                    CacheDirection direction) {
  const GlyphCacheMemory& cache = state.cache;
  if (cache.type == CACHE_NONE || buffer.empty()) return;
  // Nothing beyond the memory held is ever asked for; a request that would
  // be is dropped rather than sent on.
  if (uint64_t{offset} + buffer.size() > uint64_t{cache.size_kb} * 1024) return;
  if (cache.type == CACHE_EMS)
    transfer_through_frame(state, buffer, offset, direction);
  else
    transfer_through_window(state, buffer, offset, direction);
}

void cache_init(ServiceState& state, uint16_t request) {
  if (cache_holds_memory(state)) cache_release(state);
  state.cache = GlyphCacheMemory{};
  state.last_cache_result = CacheResult{};
  if (state.transfer_buffer == 0) return;
  acquire_memory(state, state.settings.cache_mode);
  GlyphCacheMemory& cache = state.cache;
  if (cache.type == CACHE_NONE) return;
  if (cache.size_kb < CACHE_MIN_KB) {
    cache_release(state);
    return;
  }
  cache.slot_size = cache_slot_size(cache.size_kb);
  cache.save_area = (cache.size_kb - CACHE_SAVE_AREA_KB) * 1024;
  cache.directory.assign(CACHE_DIRECTORY_BYTES, 0);

  std::array<uint8_t, CACHE_SIGNATURE_BYTES> current = signature_of(state);
  std::array<uint8_t, CACHE_SIGNATURE_BYTES> found{};
  uint32_t at = signature_offset(cache.slot_size);
  cache_transfer(state, found, at, CacheDirection::from_cache);
  bool keep = request == fontproto::REQ_INIT;
  if (found != current) {
    cache_transfer(state, current, at, CacheDirection::to_cache);
    keep = false;
  }
  if (keep) {
    read_directory(state);
    if (directory_checks(cache)) {
      // Every record must prove itself again before it is drawn.
      for (int j = 0; j < CACHE_ENTRIES; ++j) entry_of(cache, j)[11] &= 0x7F;
      write_directory(state);
      return;
    }
  }
  empty_directory(state);
}

CacheResult cache_lookup(ServiceState& state, fontproto::FontRequestBlock& block) {
  Key key = key_of(block);
  if (!cacheable(state, block, key)) return CacheResult{CacheLookup::not_cacheable, -1};
  block.set(fontproto::field::SMOOTH, 1);
  GlyphCacheMemory& cache = state.cache;
  if (state.last_cache_result.kind != CacheLookup::hit) read_directory(state);
  age_entries(state);
  for (int j = 0; j < CACHE_ENTRIES; ++j) {
    std::span<uint8_t> entry = entry_of(cache, j);
    if (!std::equal(key.bytes.begin(), key.bytes.end(), entry.begin())) continue;
    if (try_hit(state, block, key, j)) return CacheResult{CacheLookup::hit, j};
    std::copy(entry.begin(), entry.end(), cache.pending_entry.begin());
    return CacheResult{CacheLookup::store_slot, j};
  }
  int slot = eviction_winner(cache);
  std::copy(key.bytes.begin(), key.bytes.end(), cache.pending_entry.begin());
  cache.pending_entry[8] = static_cast<uint8_t>(cache.age_counter / AGE_UNIT);
  cache.pending_entry[9] = cache_check_byte(slot, key.bytes);
  return CacheResult{CacheLookup::store_slot, slot};
}

void cache_store(ServiceState& state, const fontproto::FontRequestBlock& block, int slot) {
  GlyphCacheMemory& cache = state.cache;
  if (cache.slot_size == 0 || slot < 0 || slot >= CACHE_ENTRIES) return;
  std::span<uint8_t> entry = entry_of(cache, slot);
  std::copy(cache.pending_entry.begin(), cache.pending_entry.end(), entry.begin());
  put_word(entry, 10, static_cast<uint16_t>(block.get(fontproto::field::ADVANCE) | KNOWN_GOOD));
  cache_transfer(state, entry, static_cast<uint32_t>(slot) * CACHE_ENTRY_BYTES,
                 CacheDirection::to_cache);

  uint32_t width = word_at(entry, 2);
  uint32_t height = word_at(entry, 4);
  uint32_t row_bytes = row_bytes_of(width);
  std::vector<uint8_t> record(cache_record_length(width, height));
  std::copy(entry.begin(), entry.begin() + CACHE_KEY_BYTES, record.begin());
  std::span<uint8_t> rows = std::span(record).subspan(CACHE_KEY_BYTES, row_bytes * height);
  copy_rows(state.machine->memory(), block, rows, row_bytes, height, false);
  make_check_row(rows, row_bytes, height,
                 std::span(record).subspan(CACHE_KEY_BYTES + row_bytes * height, row_bytes));
  cache_transfer(state, record, record_offset(cache, slot), CacheDirection::to_cache);
}

bool cache_holds_memory(const ServiceState& state) {
  return state.cache.slot_size != 0;
}

void cache_release(ServiceState& state) {
  GlyphCacheMemory& cache = state.cache;
  // If the driver will not free the block, the state is left as it was, handle included. BIOS
  // extended memory was never allocated from anyone, so for it resetting the state is enough.
  if (cache.type == CACHE_XMS && xms_call(state, XMS_FREE, cache.handle).ax != 1) return;
  if (cache.type == CACHE_EMS) ems_call(state, ems_function(EMS_DEALLOCATE), 0, cache.handle);
  cache = GlyphCacheMemory{};
}

}  // namespace font
