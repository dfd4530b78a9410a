#include "pc/xmem/extended_memory.h"

#include <algorithm>

#include "pc/host/hostio.h"
#include "pc/host/mapped_file.h"
#include "pc/machine/machine.h"
#include "pc/xmem/memory_image.h"

namespace pc {
namespace {

using memory_image::image_read;
using memory_image::image_write;
using memory_image::ONE_MEGABYTE;

// Interrupt 15h functions.
constexpr uint8_t BLOCK_MOVE = 0x87;
constexpr uint8_t EXTENDED_SIZE = 0x88;
constexpr uint8_t MOVE_FAILED = 0x02;  // an exception in the move

}  // namespace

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
    case EXTENDED_SIZE:
      r.ax = static_cast<uint16_t>(kb_);
      r.carry = false;
      return true;
    case BLOCK_MOVE: {
      Memory& m = machine_.memory();
      FarPtr table{r.es, r.si};
      auto base = [&m, table](int descriptor) {
        FarPtr d = table + descriptor;
        return uint32_t{m.peek16(d + 2)} | (uint32_t{m.peek8(d + 4)} << 16);
      };
      bool ok = r.cx <= 0x8000 && move(base(0x10), base(0x18), uint32_t{r.cx} * 2);
      r.set_ah(ok ? 0x00 : MOVE_FAILED);
      r.carry = !ok;
      r.zero = ok;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pc
