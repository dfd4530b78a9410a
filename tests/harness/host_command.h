// Host programs that tests use as cross-checks (python3-dbfread and the
// like): a word quoted for the shell, a command's output, and the python3
// that can run a checking script.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace qivo_test {

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Runs a command of the tests' own making; true when it ended with 0.
inline bool run_command(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe) == 0;
}

// The python3 for which `script --probe` succeeds (Debian's packages belong
// to Debian's python3; one earlier on the PATH may lack them); empty: none.
inline std::string python_that_runs(const std::string& script) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    std::string ignored;
    if (run_command(std::string(python) + " " + shell_quoted(script) + " --probe 2>/dev/null",
                    ignored)) {
      return python;
    }
  }
  return "";
}

// A checking script and the python3 that runs it, found once.
class CheckingScript {
 public:
  explicit CheckingScript(std::string script)
      : script_(std::move(script)), python_(python_that_runs(script_)) {}

  bool available() const { return !python_.empty(); }
  // The script on one argument; its output and error in `output`.
  bool run(const std::string& argument, std::string& output) const {
    return run_command(
        python_ + " " + shell_quoted(script_) + " " + shell_quoted(argument) + " 2>&1", output);
  }

 private:
  std::string script_;
  std::string python_;
};

}  // namespace qivo_test
