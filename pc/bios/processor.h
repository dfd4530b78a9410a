// The machine's processor and coprocessor as a program probes them: FLAGS
// bits that stick or toggle, the identification instruction, and what the
// coprocessor leaves in memory after FNINIT. By default the host's processor
// where the host has the identification instruction (its vendor, signature
// and feature flags), and a plain 80486 with its coprocessor elsewhere.
#pragma once

#include <array>
#include <cstdint>

#include "pc/host/host_cpu.h"

namespace pc {

enum class CpuGeneration { i8086, i80286, i80386, i80486 };
enum class Coprocessor { none, i8087, i80287, i80387 };

struct ProcessorModel {
  CpuGeneration generation = CpuGeneration::i80486;
  bool has_cpuid = false;  // 80486 and later only
  std::array<CpuIdLeaf, 2> cpuid{};
  // A coprocessor of the 80486 and later is built in and answers as an 80387.
  Coprocessor coprocessor = Coprocessor::i80387;
};

// The host's processor, or a plain 80486 with a coprocessor on a host
// without the identification instruction.
ProcessorModel host_processor_model();

class Processor {
 public:
  explicit Processor(ProcessorModel model) : model_(model) {}
  const ProcessorModel& model() const { return model_; }
  // Tests put another processor into the machine.
  void set_model(const ProcessorModel& model) { model_ = model; }

  // FLAGS as they read back after a program wrote them (PUSHF/POPF): bits 12
  // to 15 stay set on an 8086 and clear on an 80286 in real mode.
  uint16_t flags_written(uint16_t value) const;
  // EFLAGS likewise (80386 and later): the alignment-check bit 18 holds only
  // from the 80486 on, the ID bit 21 only with the identification instruction.
  uint32_t eflags_written(uint32_t value) const;
  // Leaves 0 and 1 of the identification instruction; zeros for others, or
  // without the instruction.
  CpuIdLeaf cpuid(uint32_t leaf) const;

  // FNINIT, then FNSTSW / FNSTCW over a memory word holding `before`: without
  // a coprocessor the word stays as it was.
  uint16_t fpu_status_word(uint16_t before) const;
  uint16_t fpu_control_word(uint16_t before) const;
  // After FNINIT: are +infinity and -infinity different (affine infinity, the
  // 80387), or equal (projective, the 8087 and 80287)?
  bool fpu_infinities_differ() const;

 private:
  ProcessorModel model_;
};

}  // namespace pc
