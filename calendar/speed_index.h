// The speed index of QIVOINFO: how far a busy loop counts between timer ticks,
// measured once per run through the timer-tick hook (interrupt 1Ch).
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace calendar {

// 0 until measured, and 0 when the timer never ticked.
using SpeedIndex = std::uint16_t;

// Counts of the busy loop from the first to the third tick per index point.
inline constexpr std::uint32_t SPEED_INDEX_DIVISOR = 1154;

// What known machines measure, shown beside the index.
inline constexpr SpeedIndex SPEED_INDEX_P133 = 420;
inline constexpr SpeedIndex SPEED_INDEX_AMD_486_66 = 171;
inline constexpr SpeedIndex SPEED_INDEX_386DX_33 = 36;

// Our machine runs no instructions whose time could be counted, so its busy
// loop counts at a fixed rate of machine time: that of a Pentium at 133 MHz.
// Under the virtual clock the index is then the same at every run with the
// same start time, and under the host clock it stays within a few points.
inline constexpr std::uint32_t BUSY_COUNTS_PER_MS = 4412;

// Hooks interrupt 1Ch, lets the busy loop count until the hook has seen three
// ticks and gives (count from the first to the third tick) / 1154. The hook is
// taken out again before it returns, whatever happens meanwhile.
SpeedIndex measure_speed_index(pc::Machine& machine);

}  // namespace calendar
