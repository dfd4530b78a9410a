// The calendar screen of QIVOINFO: today, the shown day and the days between
// them, drawn in the main window and moved by the keys of its help rows.
#pragma once

#include "calendar/lunar.h"

namespace qivo {
class Console;
}

namespace calendar {

// Shows the calendar in the current box (the main window) until Esc. today is
// the system date with its weekday in weekday_flags. On return the letters,
// other and digits masks are 0.
void show_calendar(qivo::Console& con, const DateRecord& today);

}  // namespace calendar
