// `qivo export`: the suite's old files opened to today's tools, on the host
// side of qivo: host paths in, host files out, a machine booted only for a
// moment inside.
//
//   qivo export text DOC [OUT]     a QIVO document as UTF-8 text
//   qivo export html DOC [OUT]     ... as one HTML5 file (pictures as PNG beside it)
//   qivo export font LIBRARY OUT   a dot-matrix library as a BDF font
#pragma once

#include <string>
#include <vector>

namespace pc {
class HostIo;
}

namespace exports {

inline constexpr int EXPORT_OK = 0;
inline constexpr int EXPORT_USAGE = 125;  // qivo's own usage errors
inline constexpr int EXPORT_INPUT = 2;    // the input cannot be read or is no such file
inline constexpr int EXPORT_OUTPUT = 3;   // the output cannot be written

// `args` are the words after "export"; `program_dir` the suite's program
// directory (the font service and its data).
int run_export(const std::vector<std::string>& args, pc::HostIo& io,
               const std::string& program_dir);

}  // namespace exports
