// The outline readers, one per family; the catalogue maps the kind letters
// onto them.
#pragma once

#include "font/outline/outline_reader.h"

namespace font {

// Libraries of the typefaces.
const OutlineReader& vector_reader();        // OUTLINE_VECTOR: 6- and 3-byte indexes
const OutlineReader& ucdos_curve_reader();   // OUTLINE_UCDOS_CURVE
const OutlineReader& wps_curve_reader();     // OUTLINE_WPS_CURVE, with and without the King index
const OutlineReader& wps_nt_curve_reader();  // OUTLINE_WPS_NT
// QIVOFONT.DAT's own outlines.
const OutlineReader& single_byte_reader();  // OUTLINE_SINGLE_BYTE
const OutlineReader& row_ad_reader();       // OUTLINE_ROW_AD
const OutlineReader& table_line_reader();   // OUTLINE_TABLE_LINE

}  // namespace font
