// The dot-matrix readers, one per family; the catalogue maps library
// numbers onto them.
#pragma once

#include "font/dot/dot_reader.h"

namespace font {

// Group A: WPS-style files.
const DotReader& wps_full_reader();  // library 0
const DotReader& wps_nt_reader();    // library 1
const DotReader& clib40_reader();    // library 2
const DotReader& clib24_reader();    // libraries 3-6
const DotReader& wps6_reader();      // libraries 41-47
// Group B: plain files.
const DotReader& hzk16_reader();    // libraries 7 and 8
const DotReader& ucdos_reader();    // libraries 9-28 under the UCDOS/2.13 names
const DotReader& tianhui_reader();  // libraries 9-28 under the Tianhui names
const DotReader& wmdos_reader();    // libraries 29-40

}  // namespace font
