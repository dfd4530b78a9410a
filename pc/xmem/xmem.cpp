#include "pc/xmem/xmem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "pc/host/hostio.h"
#include "pc/host/mapped_file.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint32_t ONE_MEGABYTE = 0x100000;
constexpr uint32_t IMAGE_END = static_cast<uint32_t>(Memory::SIZE);

// Reads and writes of the memory image by linear address, through the
// devices mapped there (a block moved to A000h reaches the VGA). Pieces
// that stay inside one segment go through Memory's block copies, which take
// the fast way when no device lies in them.
constexpr size_t PIECE = 0x8000;

FarPtr normalised(uint32_t linear) {
  uint16_t segment = static_cast<uint16_t>(std::min<uint32_t>(linear >> 4, 0xFFFF));
  return FarPtr{segment, static_cast<uint16_t>(linear - uint32_t{segment} * 16)};
}
void image_read(Memory& m, uint32_t linear, std::span<uint8_t> out) {
  for (size_t at = 0; at < out.size(); at += PIECE)
    m.read(normalised(linear + static_cast<uint32_t>(at)),
           out.subspan(at, std::min(PIECE, out.size() - at)));
}
void image_write(Memory& m, uint32_t linear, std::span<const uint8_t> in) {
  for (size_t at = 0; at < in.size(); at += PIECE)
    m.write(normalised(linear + static_cast<uint32_t>(at)),
            in.subspan(at, std::min(PIECE, in.size() - at)));
}
uint32_t linear_of(uint32_t segment_offset) {
  return ((segment_offset >> 16) << 4) + (segment_offset & 0xFFFF);
}

}  // namespace

bool parse_size_kb(const std::string& text, uint32_t& kb) {
  if (text.empty()) return false;
  uint32_t multiplier = 1;
  std::string digits = text;
  char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
  if (unit == 'K' || unit == 'M') {
    multiplier = unit == 'M' ? 1024 : 1;
    digits.pop_back();
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  value *= multiplier;
  if (value > 0xFFFFFFFFu) return false;
  kb = static_cast<uint32_t>(value);
  return true;
}

// --- BIOS extended memory ---

ExtendedMemory::ExtendedMemory(Machine& machine, uint32_t kb, const std::string& backing_file)
    : machine_(machine), kb_(std::min(kb, MAX_KB)) {
  const size_t size = size_t{kb_} * 1024;
  if (!backing_file.empty() && size > 0) {
    std::string error;
    mapped_ = MappedHostFile::open(backing_file, size, error);
    if (mapped_) {
      bytes_ = mapped_->data();
    } else {
      machine_.host().write_err("qivo: QIVO_EXTENDED_FILE: cannot use " + backing_file + ": " +
                                error + "; the memory is not kept\n");
    }
  }
  if (!bytes_) {
    owned_.assign(size, 0);
    bytes_ = owned_.data();
  }
}

ExtendedMemory::~ExtendedMemory() = default;

bool ExtendedMemory::in_range(uint32_t linear, uint32_t count) const {
  uint64_t end = uint64_t{linear} + count;
  if (end <= ONE_MEGABYTE) return true;
  return linear >= ONE_MEGABYTE && end - ONE_MEGABYTE <= uint64_t{kb_} * 1024;
}

uint8_t* ExtendedMemory::byte_at(uint32_t linear) {
  return bytes_ + (linear - ONE_MEGABYTE);
}

bool ExtendedMemory::move(uint32_t from, uint32_t to, uint32_t count) {
  if (!in_range(from, count) || !in_range(to, count)) return false;
  Memory& m = machine_.memory();
  std::vector<uint8_t> data(count);
  if (from >= ONE_MEGABYTE)
    std::copy_n(byte_at(from), count, data.begin());
  else
    image_read(m, from, data);
  if (to >= ONE_MEGABYTE)
    std::copy(data.begin(), data.end(), byte_at(to));
  else
    image_write(m, to, data);
  return true;
}

bool ExtendedMemory::service(Regs& r) {
  switch (r.ah()) {
    case 0x88:
      r.ax = static_cast<uint16_t>(kb_);
      r.carry = false;
      return true;
    case 0x87: {
      Memory& m = machine_.memory();
      FarPtr table{r.es, r.si};
      auto base = [&m, table](int descriptor) {
        FarPtr d = table + descriptor;
        return uint32_t{m.peek16(d + 2)} | (uint32_t{m.peek8(d + 4)} << 16);
      };
      bool ok = r.cx <= 0x8000 && move(base(0x10), base(0x18), uint32_t{r.cx} * 2);
      r.set_ah(ok ? 0x00 : 0x02);  // 02h: the move failed (exception)
      r.carry = !ok;
      r.zero = ok;
      return true;
    }
    default:
      return false;
  }
}

// --- XMS ---

namespace {

constexpr uint8_t XMS_NOT_IMPLEMENTED = 0x80;
constexpr uint8_t XMS_NO_HMA = 0x90;
constexpr uint8_t XMS_NO_MEMORY = 0xA0;
constexpr uint8_t XMS_NO_HANDLES = 0xA1;
constexpr uint8_t XMS_BAD_HANDLE = 0xA2;
constexpr uint8_t XMS_BAD_SOURCE_HANDLE = 0xA3;
constexpr uint8_t XMS_BAD_SOURCE_OFFSET = 0xA4;
constexpr uint8_t XMS_BAD_DESTINATION_HANDLE = 0xA5;
constexpr uint8_t XMS_BAD_DESTINATION_OFFSET = 0xA6;
constexpr uint8_t XMS_BAD_LENGTH = 0xA7;
constexpr uint8_t XMS_NOT_LOCKED = 0xAA;
constexpr uint8_t XMS_LOCKED = 0xAB;
constexpr uint8_t XMS_LOCK_OVERFLOW = 0xAC;

void xms_fail(Regs& r, uint8_t error) {
  r.ax = 0;
  r.set_bl(error);
}

}  // namespace

XmsDriver::XmsDriver(Machine& machine, uint32_t kb)
    : machine_(machine), kb_(std::min<uint32_t>(kb, 0xFFFF)) {
  entry_ = machine_.add_routine([this](Regs& r) { call(r); });
  machine_.hook_interrupt(MULTIPLEX_INTERRUPT, [this](Regs& r, const InterruptChain&) {
    if (r.ax == 0x4300) {
      r.set_al(0x80);  // installed
      return HookResult::handled;
    }
    if (r.ax == 0x4310) {
      r.es = entry_.segment;
      r.bx = entry_.offset;
      return HookResult::handled;
    }
    return HookResult::pass_on;
  });
}

uint32_t XmsDriver::free_kb() const {
  uint32_t used = 0;
  for (const auto& [handle, block] : blocks_)
    used += static_cast<uint32_t>(block.bytes.size() / 1024);
  return kb_ - std::min(used, kb_);
}

uint8_t* XmsDriver::address(uint16_t handle, uint32_t offset, uint32_t length, bool& ok) {
  auto it = blocks_.find(handle);
  ok = it != blocks_.end() && uint64_t{offset} + length <= it->second.bytes.size();
  return ok ? it->second.bytes.data() + offset : nullptr;
}

void XmsDriver::move(Regs& r) {
  Memory& m = machine_.memory();
  FarPtr s{r.ds, r.si};
  const uint32_t length = m.peek32(s);
  const uint16_t source_handle = m.peek16(s + 4);
  const uint32_t source_offset = m.peek32(s + 6);
  const uint16_t target_handle = m.peek16(s + 0x0A);
  const uint32_t target_offset = m.peek32(s + 0x0C);
  if (length & 1) return xms_fail(r, XMS_BAD_LENGTH);

  std::vector<uint8_t> data(length);
  if (source_handle == 0) {
    uint32_t from = linear_of(source_offset);
    if (uint64_t{from} + length > IMAGE_END) return xms_fail(r, XMS_BAD_LENGTH);
    image_read(m, from, data);
  } else {
    auto it = blocks_.find(source_handle);
    if (it == blocks_.end()) return xms_fail(r, XMS_BAD_SOURCE_HANDLE);
    if (source_offset > it->second.bytes.size()) return xms_fail(r, XMS_BAD_SOURCE_OFFSET);
    bool ok = false;
    const uint8_t* p = address(source_handle, source_offset, length, ok);
    if (!ok) return xms_fail(r, XMS_BAD_LENGTH);
    std::copy_n(p, length, data.begin());
  }
  if (target_handle == 0) {
    uint32_t to = linear_of(target_offset);
    if (uint64_t{to} + length > IMAGE_END) return xms_fail(r, XMS_BAD_LENGTH);
    image_write(m, to, data);
  } else {
    auto it = blocks_.find(target_handle);
    if (it == blocks_.end()) return xms_fail(r, XMS_BAD_DESTINATION_HANDLE);
    if (target_offset > it->second.bytes.size()) return xms_fail(r, XMS_BAD_DESTINATION_OFFSET);
    bool ok = false;
    uint8_t* p = address(target_handle, target_offset, length, ok);
    if (!ok) return xms_fail(r, XMS_BAD_LENGTH);
    std::copy(data.begin(), data.end(), p);
  }
  r.ax = 1;
  r.set_bl(0);
}

void XmsDriver::call(Regs& r) {
  switch (r.ah()) {
    case 0x00:
      r.ax = 0x0200;
      r.bx = 0x0270;
      r.dx = 0;  // no high memory area
      return;
    case 0x01:
    case 0x02:
      return xms_fail(r, XMS_NO_HMA);
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      r.ax = 1;  // the A20 line is always on here
      r.set_bl(0);
      return;
    case 0x08: {
      uint32_t free = free_kb();
      r.ax = static_cast<uint16_t>(free);
      r.dx = static_cast<uint16_t>(free);
      r.set_bl(free == 0 ? XMS_NO_MEMORY : 0);
      return;
    }
    case 0x09: {
      if (blocks_.size() >= HANDLES) return xms_fail(r, XMS_NO_HANDLES);
      if (r.dx > free_kb()) return xms_fail(r, XMS_NO_MEMORY);
      uint16_t handle = 1;
      while (blocks_.count(handle)) ++handle;
      blocks_[handle].bytes.assign(size_t{r.dx} * 1024, 0);
      r.ax = 1;
      r.dx = handle;
      r.set_bl(0);
      return;
    }
    case 0x0A: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks) return xms_fail(r, XMS_LOCKED);
      blocks_.erase(it);
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    case 0x0B:
      return move(r);
    case 0x0C: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks == 0xFF) return xms_fail(r, XMS_LOCK_OVERFLOW);
      ++it->second.locks;
      // A linear address of its own for every block; nothing here uses it.
      uint32_t address = 0x00110000u + (uint32_t{r.dx} << 20);
      r.ax = 1;
      r.dx = static_cast<uint16_t>(address >> 16);
      r.bx = static_cast<uint16_t>(address);
      return;
    }
    case 0x0D: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks == 0) return xms_fail(r, XMS_NOT_LOCKED);
      --it->second.locks;
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    case 0x0E: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      r.ax = 1;
      r.set_bh(it->second.locks);
      r.set_bl(static_cast<uint8_t>(HANDLES - blocks_.size()));
      r.dx = static_cast<uint16_t>(it->second.bytes.size() / 1024);
      return;
    }
    case 0x0F: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks) return xms_fail(r, XMS_LOCKED);
      uint32_t current = static_cast<uint32_t>(it->second.bytes.size() / 1024);
      if (r.bx > current + free_kb()) return xms_fail(r, XMS_NO_MEMORY);
      it->second.bytes.resize(size_t{r.bx} * 1024, 0);
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    default:
      return xms_fail(r, XMS_NOT_IMPLEMENTED);
  }
}

// --- EMS ---

namespace {

constexpr uint8_t EMS_INVALID_HANDLE = 0x83;
constexpr uint8_t EMS_UNDEFINED_FUNCTION = 0x84;
constexpr uint8_t EMS_NO_HANDLES = 0x85;
constexpr uint8_t EMS_TOO_FEW_TOTAL_PAGES = 0x87;
constexpr uint8_t EMS_TOO_FEW_FREE_PAGES = 0x88;
constexpr uint8_t EMS_ZERO_PAGES = 0x89;
constexpr uint8_t EMS_LOGICAL_PAGE_RANGE = 0x8A;
constexpr uint8_t EMS_PHYSICAL_PAGE_RANGE = 0x8B;
constexpr uint8_t EMS_MAP_ALREADY_SAVED = 0x8D;
constexpr uint8_t EMS_NO_SAVED_MAP = 0x8E;
constexpr uint16_t NO_PAGE = 0xFFFF;

constexpr uint32_t FRAME_FIRST = uint32_t{EmsManager::FRAME_SEGMENT} << 4;
constexpr uint32_t FRAME_LAST =
    FRAME_FIRST + EmsManager::PHYSICAL_PAGES * EmsManager::PAGE_SIZE - 1;

}  // namespace

EmsManager::EmsManager(Machine& machine, uint32_t kb)
    : machine_(machine), total_pages_(static_cast<uint16_t>(std::min<uint32_t>(kb / 16, 2048))) {
  machine_.memory().map_device(FRAME_FIRST, FRAME_LAST, this);
}

EmsManager::~EmsManager() {
  machine_.memory().unmap_device(this);
}

uint16_t EmsManager::free_pages() const {
  size_t used = 0;
  for (const auto& [handle, pages] : handles_) used += pages.size();
  return static_cast<uint16_t>(total_pages_ - std::min<size_t>(used, total_pages_));
}

uint8_t* EmsManager::frame_byte(uint32_t address) {
  uint32_t offset = address - FRAME_FIRST;
  const Mapping& m = frame_[offset / PAGE_SIZE];
  if (m.page == NO_PAGE) return nullptr;
  auto it = handles_.find(m.handle);
  if (it == handles_.end() || m.page >= it->second.size()) return nullptr;
  return &it->second[m.page][offset % PAGE_SIZE];
}

uint8_t EmsManager::read(uint32_t address, uint8_t stored) {
  uint8_t* p = frame_byte(address);
  return p ? *p : stored;
}

bool EmsManager::write(uint32_t address, uint8_t value) {
  uint8_t* p = frame_byte(address);
  if (!p) return true;
  *p = value;
  return false;
}

uint8_t EmsManager::allocate(uint16_t pages, uint16_t& handle) {
  if (pages == 0) return EMS_ZERO_PAGES;
  if (pages > total_pages_) return EMS_TOO_FEW_TOTAL_PAGES;
  if (pages > free_pages()) return EMS_TOO_FEW_FREE_PAGES;
  if (handles_.size() >= HANDLES - 1) return EMS_NO_HANDLES;
  handle = 1;
  while (handles_.count(handle)) ++handle;
  handles_[handle].assign(pages, std::vector<uint8_t>(PAGE_SIZE, 0));
  return 0;
}

uint8_t EmsManager::map(uint8_t physical, uint16_t logical, uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return EMS_INVALID_HANDLE;
  if (physical >= PHYSICAL_PAGES) return EMS_PHYSICAL_PAGE_RANGE;
  if (logical != NO_PAGE && logical >= it->second.size()) return EMS_LOGICAL_PAGE_RANGE;
  frame_[physical] = Mapping{handle, logical};
  return 0;
}

uint8_t EmsManager::deallocate(uint16_t handle) {
  if (!handles_.erase(handle)) return EMS_INVALID_HANDLE;
  for (auto& m : frame_) {
    if (m.handle == handle) m = Mapping{};
  }
  saved_maps_.erase(handle);
  return 0;
}

void EmsManager::service(Regs& r) {
  uint8_t status = 0;
  switch (r.ah()) {
    case 0x40:
      break;
    case 0x41:
      r.bx = FRAME_SEGMENT;
      break;
    case 0x42:
      r.bx = free_pages();
      r.dx = total_pages_;
      break;
    case 0x43: {
      uint16_t handle = 0;
      status = allocate(r.bx, handle);
      if (status == 0) r.dx = handle;
      break;
    }
    case 0x44:
      status = map(r.al(), r.bx, r.dx);
      break;
    case 0x45:
      status = deallocate(r.dx);
      break;
    case 0x46:
      r.set_al(0x40);
      break;
    case 0x47:
      if (!handles_.count(r.dx))
        status = EMS_INVALID_HANDLE;
      else if (saved_maps_.count(r.dx))
        status = EMS_MAP_ALREADY_SAVED;
      else
        saved_maps_[r.dx] = frame_;
      break;
    case 0x48: {
      auto it = saved_maps_.find(r.dx);
      if (!handles_.count(r.dx)) {
        status = EMS_INVALID_HANDLE;
      } else if (it == saved_maps_.end()) {
        status = EMS_NO_SAVED_MAP;
      } else {
        frame_ = it->second;
        saved_maps_.erase(it);
      }
      break;
    }
    case 0x4B:
      r.bx = static_cast<uint16_t>(handles_.size() + 1);  // with the system's handle 0
      break;
    case 0x4C: {
      auto it = handles_.find(r.dx);
      if (it == handles_.end())
        status = r.dx == 0 ? 0 : EMS_INVALID_HANDLE;
      else
        r.bx = static_cast<uint16_t>(it->second.size());
      if (r.dx == 0) r.bx = 0;
      break;
    }
    case 0x4D: {
      Memory& m = machine_.memory();
      FarPtr out{r.es, r.di};
      m.poke16(out, 0);
      m.poke16(out + 2, 0);
      int i = 1;
      for (const auto& [handle, pages] : handles_) {
        m.poke16(out + 4 * i, handle);
        m.poke16(out + (4 * i + 2), static_cast<uint16_t>(pages.size()));
        ++i;
      }
      r.bx = static_cast<uint16_t>(i);
      break;
    }
    default:
      status = EMS_UNDEFINED_FUNCTION;
      break;
  }
  r.set_ah(status);
}

}  // namespace pc
