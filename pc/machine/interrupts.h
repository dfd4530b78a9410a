// The interrupt numbers of the PC's services, as the BIOS installs them and
// DOS, the resident programs and the programs call them. (The resident
// Chinese systems' own interrupts belong to their readers.)
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t VIDEO_INTERRUPT = 0x10;
constexpr uint8_t EQUIPMENT_INTERRUPT = 0x11;
constexpr uint8_t MEMORY_SIZE_INTERRUPT = 0x12;
constexpr uint8_t DISK_INTERRUPT = 0x13;
constexpr uint8_t SYSTEM_INTERRUPT = 0x15;  // extended memory, waits
constexpr uint8_t KEYBOARD_INTERRUPT = 0x16;
constexpr uint8_t PRINTER_INTERRUPT = 0x17;
constexpr uint8_t TIME_INTERRUPT = 0x1A;
constexpr uint8_t CTRL_BREAK_INTERRUPT = 0x1B;
constexpr uint8_t TIMER_HOOK_INTERRUPT = 0x1C;  // called once per tick
constexpr uint8_t MULTIPLEX_INTERRUPT = 0x2F;   // XMS, the CD-ROM extension
constexpr uint8_t EMS_INTERRUPT = 0x67;

}  // namespace pc
