/*
 * Answers a program's processor and coprocessor probes out of one stored ProcessorModel. Each
 * query derives its result from that model and the value passed in, and changes nothing, so calls
 * may come in any order and a replaced model shows from the next call on.
 */
#include "pc/bios/processor.h"

namespace pc {
namespace {

constexpr uint16_t FLAGS_HIGH_NIBBLE = 0xF000;
constexpr uint32_t EFLAGS_ALIGNMENT_CHECK = 1u << 18;
constexpr uint32_t EFLAGS_ID = 1u << 21;
constexpr uint32_t FEATURE_FPU = 1u << 0;
constexpr uint16_t CONTROL_WORD_AFTER_INIT = 0x037F;
constexpr uint16_t CONTROL_WORD_AFTER_INIT_8087 = 0x03FF;

}  // namespace

ProcessorModel host_processor_model() {
  ProcessorModel model;
  if (const auto leaves = read_host_cpuid()) {
    model.has_cpuid = true;
    model.cpuid = *leaves;
    // The generation stays at the default 80486 whatever the host reports; only a clear FPU bit in
    // leaf 1 takes the coprocessor away.
    if (((*leaves)[1].edx & FEATURE_FPU) == 0) model.coprocessor = Coprocessor::none;
  }
  return model;
}

uint16_t Processor::flags_written(uint16_t value) const {
  switch (model_.generation) {
    case CpuGeneration::i8086:
      // Written 0202h reads back as F202h here, and written 7202h as 0202h on the 80286.
      return static_cast<uint16_t>(value | FLAGS_HIGH_NIBBLE);
    case CpuGeneration::i80286:
      return static_cast<uint16_t>(value & ~FLAGS_HIGH_NIBBLE);
    default:
      return value;
  }
}

uint32_t Processor::eflags_written(uint32_t value) const {
  if (model_.generation != CpuGeneration::i80486) value &= ~EFLAGS_ALIGNMENT_CHECK;
  // Both conditions count: an 80386 model loses bit 21 even if has_cpuid is set.
  if (model_.generation != CpuGeneration::i80486 || !model_.has_cpuid) value &= ~EFLAGS_ID;
  return value;
}

CpuIdLeaf Processor::cpuid(uint32_t leaf) const {
  if (!model_.has_cpuid || leaf >= model_.cpuid.size()) return {};
  return model_.cpuid[leaf];
}

uint16_t Processor::fpu_status_word(uint16_t before) const {
  return model_.coprocessor == Coprocessor::none ? before : 0;
}

uint16_t Processor::fpu_control_word(uint16_t before) const {
  switch (model_.coprocessor) {
    case Coprocessor::none:
      return before;
    case Coprocessor::i8087:
      return CONTROL_WORD_AFTER_INIT_8087;
    default:
      return CONTROL_WORD_AFTER_INIT;
  }
}

bool Processor::fpu_infinities_differ() const {
  return model_.coprocessor == Coprocessor::i80387;
}

}  // namespace pc
