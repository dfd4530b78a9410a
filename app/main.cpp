// qivo: boots a PC and runs one program of the suite in it.
//
//   qivo PROGRAM [ARGUMENTS...]     e.g. qivo tbldbf SAMPLE.TXT OUT
//   PROGRAM [ARGUMENTS...]          through the link build/bin/<program>
//
// The exit status is the program's DOS exit code.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pc/machine/charset.h"
#include "pc/machine/config.h"
#include "pc/machine/machine.h"
#include "programs.h"

extern char** environ;

namespace {

constexpr int kUsageError = 125;

std::string executable_dir() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

std::string current_dir() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::map<std::string, std::string> environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void print_help(const pc::ProgramRegistry& registry) {
  std::printf(
      "usage: qivo PROGRAM [ARGUMENTS...]\n"
      "Runs a program of the suite in a PC of its own; the exit status is the\n"
      "program's exit code. Each program also has a link of its own name.\n\n"
      "Programs:\n");
  for (const auto& p : registry.all()) {
    std::string name = p.file_name.substr(0, p.file_name.find('.'));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::printf("  %-10s %s\n", name.c_str(), p.summary.c_str());
  }
  std::printf(
      "\nThe machine is set up by environment variables (see README.md):\n"
      "  QIVO_DRIVES   drive mapping, e.g. C=/srv/dos;D=/mnt/cd:cdrom (default C=/)\n"
      "  QIVO_HOME     host directory of the program and data files\n"
      "  QIVO_DATE, QIVO_TIME, QIVO_CONSOLE, QIVO_CLOCK, QIVO_KEYS, QIVO_DISPLAY, ...\n");
}

}  // namespace

int main(int argc, char** argv) {
  pc::ProgramRegistry registry;
  register_all_programs(registry);

  std::vector<std::string> args(argv, argv + argc);
  std::string invoked = base_name(args.empty() ? "qivo" : args[0]);
  size_t first_arg = 1;
  std::string program;
  if (invoked == "qivo") {
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
      print_help(registry);
      return args.size() < 2 ? kUsageError : 0;
    }
    program = args[1];
    first_arg = 2;
  } else {
    program = invoked;
  }
  const pc::ProgramInfo* info = registry.find_by_stem(program);
  if (!info) info = registry.find(program);
  if (!info) {
    std::fprintf(stderr, "qivo: no program named '%s' (qivo --help lists them)\n", program.c_str());
    return kUsageError;
  }

  std::map<std::string, std::string> env = environment();
  std::string home = env.count("QIVO_HOME") ? env["QIVO_HOME"] : executable_dir() + "/../dos";
  char resolved[PATH_MAX];
  if (::realpath(home.c_str(), resolved)) home = resolved;
  std::vector<std::string> errors;
  pc::MachineConfig config = pc::MachineConfig::from_environment(env, current_dir(), home, errors);
  for (const auto& e : errors) std::fprintf(stderr, "qivo: %s\n", e.c_str());
  if (!errors.empty()) return kUsageError;

  // Arguments arrive in the host's character set; DOS sees GB2312.
  std::string tail;
  for (size_t i = first_arg; i < args.size(); ++i) {
    std::string word = pc::gb(args[i]);
    bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    tail += " ";
    tail += quote ? "\"" + word + "\"" : word;
  }
  if (tail.size() > 126) {
    std::fprintf(stderr, "qivo: the command line is longer than the 126 bytes DOS can pass\n");
    return kUsageError;
  }

  pc::Machine machine(config);
  register_all_programs(machine.programs());
  std::string path = std::string(1, config.program_drive) + ":\\" + info->file_name;
  pc::ExecResult result = machine.run_first(path, tail);
  if (result.error) {
    std::fprintf(stderr, "qivo: cannot start %s (DOS error %u)%s\n", path.c_str(), result.error,
                 result.error == 2 ? ": its program file is missing from QIVO_HOME" : "");
    return kUsageError;
  }
  return result.exit_code;
}
