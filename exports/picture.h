// A document's picture (a PCX file of one to four 1-bit planes, as the
// printer takes them) as a PNG for the HTML export.
#pragma once

#include <optional>
#include <string>

namespace pc {
class Stream;
}

namespace exports {

// The PNG bytes of the PCX image read from `stream` (opened "rb"); nothing
// when the file is no PCX the suite prints, or is cut short.
std::optional<std::string> pcx_to_png(pc::Stream& stream);

}  // namespace exports
