// The host process around the machine: its environment, its current and
// executable directories, and running a host program for the command
// interpreter and the printer port: found on the host's PATH, started with an
// argument vector (never through a shell), in a host directory, its output
// handed back as it comes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The variables of the host process.
std::map<std::string, std::string> host_environment();
// The host's current directory ("/" when it cannot be had).
std::string host_current_directory();
// The directory of the running executable (empty when unknown).
std::string host_executable_directory();
// A host file-size limit (ulimit -f) would kill the process in the middle
// of a write and leave a half-written file; ignored, the write falls short
// and DOS reports it as a full disk, which programs handle.
void ignore_file_size_signal();

struct HostRun {
  bool started = false;
  int exit_code = 0;
};

// Runs `argv` (UTF-8) in `directory`. Output bytes of standard output and
// error are passed to `output` as they arrive; `input` (may be empty) is given
// as standard input, else the program reads an empty input.
HostRun run_host_program(const std::vector<std::string>& argv, const std::string& directory,
                         const std::string& input,
                         const std::function<void(std::string_view)>& output);

}  // namespace pc
