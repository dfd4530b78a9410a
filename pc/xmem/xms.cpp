#include "pc/xmem/xms.h"

#include <algorithm>

#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"
#include "pc/xmem/memory_image.h"

namespace pc {
namespace {

using memory_image::IMAGE_END;
using memory_image::image_read;
using memory_image::image_write;
using memory_image::linear_of;

// The multiplex functions that find the driver.
constexpr uint16_t XMS_INSTALLED_CHECK = 0x4300;
constexpr uint16_t XMS_ENTRY_ADDRESS = 0x4310;
constexpr uint8_t XMS_INSTALLED = 0x80;

// The functions of the far entry (AH).
constexpr uint8_t XMS_VERSION = 0x00;
constexpr uint8_t XMS_REQUEST_HMA = 0x01;
constexpr uint8_t XMS_RELEASE_HMA = 0x02;
constexpr uint8_t XMS_GLOBAL_ENABLE_A20 = 0x03;
constexpr uint8_t XMS_GLOBAL_DISABLE_A20 = 0x04;
constexpr uint8_t XMS_LOCAL_ENABLE_A20 = 0x05;
constexpr uint8_t XMS_LOCAL_DISABLE_A20 = 0x06;
constexpr uint8_t XMS_QUERY_A20 = 0x07;
constexpr uint8_t XMS_QUERY_FREE = 0x08;
constexpr uint8_t XMS_ALLOCATE = 0x09;
constexpr uint8_t XMS_FREE = 0x0A;
constexpr uint8_t XMS_MOVE = 0x0B;
constexpr uint8_t XMS_LOCK = 0x0C;
constexpr uint8_t XMS_UNLOCK = 0x0D;
constexpr uint8_t XMS_HANDLE_INFORMATION = 0x0E;
constexpr uint8_t XMS_REALLOCATE = 0x0F;
// XMS version 2.00, revision 2.70 of the driver.
constexpr uint16_t XMS_VERSION_NUMBER = 0x0200;
constexpr uint16_t XMS_DRIVER_REVISION = 0x0270;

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
    if (r.ax == XMS_INSTALLED_CHECK) {
      r.set_al(XMS_INSTALLED);
      return HookResult::handled;
    }
    if (r.ax == XMS_ENTRY_ADDRESS) {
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
    case XMS_VERSION:
      r.ax = XMS_VERSION_NUMBER;
      r.bx = XMS_DRIVER_REVISION;
      r.dx = 0;  // no high memory area
      return;
    case XMS_REQUEST_HMA:
    case XMS_RELEASE_HMA:
      return xms_fail(r, XMS_NO_HMA);
    case XMS_GLOBAL_ENABLE_A20:
    case XMS_GLOBAL_DISABLE_A20:
    case XMS_LOCAL_ENABLE_A20:
    case XMS_LOCAL_DISABLE_A20:
    case XMS_QUERY_A20:
      r.ax = 1;  // the A20 line is always on here
      r.set_bl(0);
      return;
    case XMS_QUERY_FREE: {
      uint32_t free = free_kb();
      r.ax = static_cast<uint16_t>(free);
      r.dx = static_cast<uint16_t>(free);
      r.set_bl(free == 0 ? XMS_NO_MEMORY : 0);
      return;
    }
    case XMS_ALLOCATE: {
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
    case XMS_FREE: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks) return xms_fail(r, XMS_LOCKED);
      blocks_.erase(it);
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    case XMS_MOVE:
      return move(r);
    case XMS_LOCK: {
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
    case XMS_UNLOCK: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      if (it->second.locks == 0) return xms_fail(r, XMS_NOT_LOCKED);
      --it->second.locks;
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    case XMS_HANDLE_INFORMATION: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return xms_fail(r, XMS_BAD_HANDLE);
      r.ax = 1;
      r.set_bh(it->second.locks);
      r.set_bl(static_cast<uint8_t>(HANDLES - blocks_.size()));
      r.dx = static_cast<uint16_t>(it->second.bytes.size() / 1024);
      return;
    }
    case XMS_REALLOCATE: {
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

}  // namespace pc
