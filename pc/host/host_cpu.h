// The host processor's identification, as its identification instruction
// (CPUID) gives it: only x86 hosts have one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

struct CpuIdLeaf {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Leaves 0 (highest leaf, vendor text in EBX, EDX, ECX) and 1 (signature in
// EAX, feature flags in EDX) of the host processor; nothing on a host without
// the instruction.
std::optional<std::array<CpuIdLeaf, 2>> read_host_cpuid();

}  // namespace pc
