#include "pc/xmem/ems.h"

#include <algorithm>

#include "pc/machine/machine.h"

namespace pc {

namespace {

// The functions of interrupt 67h (AH).
constexpr uint8_t EMS_STATUS = 0x40;
constexpr uint8_t EMS_PAGE_FRAME = 0x41;
constexpr uint8_t EMS_PAGE_COUNTS = 0x42;
constexpr uint8_t EMS_ALLOCATE = 0x43;
constexpr uint8_t EMS_MAP = 0x44;
constexpr uint8_t EMS_DEALLOCATE = 0x45;
constexpr uint8_t EMS_VERSION = 0x46;
constexpr uint8_t EMS_SAVE_MAP = 0x47;
constexpr uint8_t EMS_RESTORE_MAP = 0x48;
constexpr uint8_t EMS_HANDLE_COUNT = 0x4B;
constexpr uint8_t EMS_HANDLE_PAGES = 0x4C;
constexpr uint8_t EMS_ALL_HANDLE_PAGES = 0x4D;
constexpr uint8_t EMS_VERSION_4_0 = 0x40;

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
    case EMS_STATUS:
      break;
    case EMS_PAGE_FRAME:
      r.bx = FRAME_SEGMENT;
      break;
    case EMS_PAGE_COUNTS:
      r.bx = free_pages();
      r.dx = total_pages_;
      break;
    case EMS_ALLOCATE: {
      uint16_t handle = 0;
      status = allocate(r.bx, handle);
      if (status == 0) r.dx = handle;
      break;
    }
    case EMS_MAP:
      status = map(r.al(), r.bx, r.dx);
      break;
    case EMS_DEALLOCATE:
      status = deallocate(r.dx);
      break;
    case EMS_VERSION:
      r.set_al(EMS_VERSION_4_0);
      break;
    case EMS_SAVE_MAP:
      if (!handles_.count(r.dx))
        status = EMS_INVALID_HANDLE;
      else if (saved_maps_.count(r.dx))
        status = EMS_MAP_ALREADY_SAVED;
      else
        saved_maps_[r.dx] = frame_;
      break;
    case EMS_RESTORE_MAP: {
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
    case EMS_HANDLE_COUNT:
      r.bx = static_cast<uint16_t>(handles_.size() + 1);  // with the system's handle 0
      break;
    case EMS_HANDLE_PAGES: {
      auto it = handles_.find(r.dx);
      if (it == handles_.end())
        status = r.dx == 0 ? 0 : EMS_INVALID_HANDLE;
      else
        r.bx = static_cast<uint16_t>(it->second.size());
      if (r.dx == 0) r.bx = 0;
      break;
    }
    case EMS_ALL_HANDLE_PAGES: {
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
