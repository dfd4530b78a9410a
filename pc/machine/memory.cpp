#include "pc/machine/memory.h"

#include <new>

#include <algorithm>

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(SIZE, 1))) {
  // calloc reports failure with a null pointer, which is turned into the exception that new would
  // throw.
  if (!bytes_) throw std::bad_alloc();
}

// A null device, a reversed range or a range past the image is ignored without notice. The upper
// bound also keeps update_pages inside its flag array.
void Memory::map_device(uint32_t first, uint32_t last, MemoryDevice* device) {
  if (!device || first > last || last >= SIZE) return;
  mappings_.push_back(Mapping{first, last, device});
  update_pages();
}

void Memory::unmap_device(MemoryDevice* device) {
  std::erase_if(mappings_, [device](const Mapping& m) { return m.device == device; });
  update_pages();
}

void Memory::update_pages() {
  // The flags are rebuilt from nothing because devices can share a page; clearing just the pages
  // of a removed device could hide another one there.
  std::fill(mapped_pages_.begin(), mapped_pages_.end(), false);
  for (const auto& m : mappings_) {
    for (uint32_t page = m.first >> PAGE_SHIFT; page <= (m.last >> PAGE_SHIFT); ++page)
      mapped_pages_[page] = true;
  }
}

MemoryDevice* Memory::device_at(uint32_t address) const {
  // While one device is being called no device answers, so its own accesses fall through to the
  // bytes instead of recursing.
  if (in_device_) return nullptr;
  for (auto it = mappings_.rbegin(); it != mappings_.rend(); ++it) {
    if (address >= it->first && address <= it->last) return it->device;
  }
  return nullptr;
}

uint8_t Memory::device_read(uint32_t address) const {
  MemoryDevice* device = device_at(address);
  if (!device) return bytes_[address];
  in_device_ = true;
  uint8_t value = 0;
  try {
    value = device->read(address, bytes_[address]);
  } catch (...) {
    // The flag must drop before the exception leaves, or later accesses would go on bypassing the
    // devices.
    in_device_ = false;
    throw;
  }
  in_device_ = false;
  return value;
}

void Memory::device_write(uint32_t address, uint8_t value) {
  MemoryDevice* device = device_at(address);
  if (!device) {
    bytes_[address] = value;
    return;
  }
  in_device_ = true;
  bool store = false;
  try {
    store = device->write(address, value);
  } catch (...) {
    in_device_ = false;
    throw;
  }
  in_device_ = false;
  if (store) bytes_[address] = value;
}

uint16_t Memory::peek16_bytewise(FarPtr p) const {
  return static_cast<uint16_t>(peek8(p) | (peek8(p + 1) << 8));
}

uint32_t Memory::peek32(FarPtr p) const {
  return peek16(p) | (uint32_t{peek16(p + 2)} << 16);
}

void Memory::poke16(FarPtr p, uint16_t v) {
  poke8(p, static_cast<uint8_t>(v));
  poke8(p + 1, static_cast<uint8_t>(v >> 8));
}

void Memory::poke32(FarPtr p, uint32_t v) {
  poke16(p, static_cast<uint16_t>(v));
  poke16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool Memory::plain_block(FarPtr p, size_t size) const {
  // An empty block is refused first, since size - 1 would put last before first. A block may end
  // exactly at the segment's end: from offset FFF0h 16 bytes pass, 17 do not.
  if (size == 0 || p.offset + size > 0x10000) return false;
  uint32_t first = p.linear();
  uint32_t last = first + static_cast<uint32_t>(size) - 1;
  for (uint32_t page = first >> PAGE_SHIFT; page <= last >> PAGE_SHIFT; ++page)
    if (mapped_pages_[page]) return false;
  return true;
}

void Memory::read(FarPtr p, std::span<uint8_t> out) const {
  // Blocks that neither wrap nor touch a device are copied at once (glyph
  // bitmaps, buffers); the rest byte by byte.
  if (plain_block(p, out.size())) {
    std::copy_n(bytes_.get() + p.linear(), out.size(), out.begin());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) out[i] = peek8(p + static_cast<int>(i));
}

void Memory::write(FarPtr p, std::span<const uint8_t> in) {
  if (plain_block(p, in.size())) {
    std::copy(in.begin(), in.end(), bytes_.get() + p.linear());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) poke8(p + static_cast<int>(i), in[i]);
}

void Memory::fill(FarPtr p, uint8_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) poke8(p + static_cast<int>(i), value);
}

std::string Memory::read_string(FarPtr p, size_t max_length) const {
  std::string s;
  for (size_t i = 0; i < max_length; ++i) {
    uint8_t c = peek8(p + static_cast<int>(i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

void Memory::write_string(FarPtr p, std::string_view s, bool terminate) {
  for (size_t i = 0; i < s.size(); ++i) poke8(p + static_cast<int>(i), static_cast<uint8_t>(s[i]));
  if (terminate) poke8(p + static_cast<int>(s.size()), 0);
}

DosMemory::DosMemory(uint16_t first_segment, uint16_t end_segment)
    : first_(first_segment), end_(end_segment) {}

// First fit: cursor is the end of the previous block, and the gap up to the next block, or to end_
// after the last, is tried in address order. With first_ 1000h and one block of 200h paragraphs
// there, cursor moves to 1200h. When nothing fits, error 8 comes with the largest gap seen.
DosMemory::Result DosMemory::allocate(uint16_t paragraphs, uint16_t owner) {
  Result r;
  uint32_t cursor = first_;
  uint16_t largest = 0;
  for (auto it = blocks_.begin();; ++it) {
    uint32_t next = it == blocks_.end() ? end_ : it->first;
    if (next > cursor) {
      uint32_t gap = next - cursor;
      if (gap >= paragraphs) {
        r.segment = static_cast<uint16_t>(cursor);
        blocks_[r.segment] = Block{paragraphs, owner};
        return r;
      }
      largest = std::max<uint16_t>(largest, static_cast<uint16_t>(gap));
    }
    if (it == blocks_.end()) break;
    cursor = uint32_t{it->first} + it->second.paragraphs;
  }
  r.error = 8;
  r.largest = largest;
  return r;
}

// Erasing the entry is enough to join the space with free neighbours, as gaps are not stored.
uint16_t DosMemory::free(uint16_t segment) {
  auto it = blocks_.find(segment);
  if (it == blocks_.end()) return 9;
  blocks_.erase(it);
  return 0;
}

DosMemory::Result DosMemory::resize(uint16_t segment, uint16_t paragraphs) {
  Result r;
  auto it = blocks_.find(segment);
  if (it == blocks_.end()) {
    r.error = 9;
    return r;
  }
  auto next = std::next(it);
  uint32_t limit = next == blocks_.end() ? end_ : next->first;
  // A block grows only in place, up to the next block or end_. On error 8 it keeps its old size,
  // and largest is what this block could have, not the largest gap elsewhere.
  uint32_t room = limit - segment;
  if (paragraphs > room) {
    r.error = 8;
    r.largest = static_cast<uint16_t>(room);
    return r;
  }
  it->second.paragraphs = paragraphs;
  r.segment = segment;
  return r;
}

uint16_t DosMemory::largest_free() const {
  uint32_t cursor = first_;
  uint32_t largest = 0;
  for (const auto& [segment, block] : blocks_) {
    if (segment > cursor) largest = std::max<uint32_t>(largest, segment - cursor);
    cursor = uint32_t{segment} + block.paragraphs;
  }
  if (end_ > cursor) largest = std::max<uint32_t>(largest, end_ - cursor);
  return static_cast<uint16_t>(largest);
}

void DosMemory::free_owned_by(uint16_t owner) {
  std::erase_if(blocks_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void DosMemory::set_owner(uint16_t segment, uint16_t owner) {
  auto it = blocks_.find(segment);
  if (it != blocks_.end()) it->second.owner = owner;
}

uint16_t DosMemory::owner_of(uint16_t segment) const {
  auto it = blocks_.find(segment);
  // An unknown segment gives 0, the same answer as a block whose owner is 0.
  return it == blocks_.end() ? 0 : it->second.owner;
}

uint16_t DosMemory::size_of(uint16_t segment) const {
  auto it = blocks_.find(segment);
  return it == blocks_.end() ? 0 : it->second.paragraphs;
}

}  // namespace pc
