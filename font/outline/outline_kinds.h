// The outline readers, one per kind; the catalogue maps the kind letters
// onto them. Kinds without a reader yet answer through no_outline_reader().
#pragma once

#include "font/outline/outline_reader.h"

namespace font {}  // namespace font
