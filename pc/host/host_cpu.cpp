/*
 * Queries CPUID leaves 0 and 1 and returns both or nothing: one unsupported leaf, or a build for a
 * non-x86 processor, gives nullopt.
 */
#include "pc/host/host_cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pc {

std::optional<std::array<CpuIdLeaf, 2>> read_host_cpuid() {
#if defined(__x86_64__) || defined(__i386__)
  std::array<CpuIdLeaf, 2> leaves{};
  for (unsigned leaf = 0; leaf < leaves.size(); ++leaf) {
    CpuIdLeaf& l = leaves[leaf];
    if (!__get_cpuid(leaf, &l.eax, &l.ebx, &l.ecx, &l.edx)) return std::nullopt;
  }
  return leaves;
#else
  return std::nullopt;
#endif
}

}  // namespace pc
