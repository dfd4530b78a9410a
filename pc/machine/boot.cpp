#include "pc/machine/boot.h"

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/host_files.h"
#include "pc/host/host_process.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/config.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

// The program directory that belongs to this qivo: build/dos beside
// build/bin in the build tree, share/qivo beside bin/ once installed (under
// whatever prefix, so that a moved installation still finds it).
std::string default_program_directory() {
  // Only the build tree is probed. The installed path is returned unchecked, and check_drive_roots
  // reports it later if it is missing.
  const std::string bin = host_executable_directory();
  const std::string build_tree = bin + "/../dos";
  if (posix_files()->status(build_tree).is_directory()) return build_tree;
  return bin + "/../share/qivo";
}

// DOS keeps the tail in 128 bytes of the program's prefix: a length byte, up to 126 characters and
// a carriage return.
constexpr size_t MAX_COMMAND_TAIL = 126;

// Link names that stand for a program under another name: `command` is a
// builtin of every POSIX shell, so typed in bash it never reaches us.
struct LinkAlias {
  std::string_view link;
  std::string_view program;
};
constexpr LinkAlias LINK_ALIASES[] = {{"qivocmd", "command"}};

// The name a user types for a program: its alias link where it has one.
std::string link_of_program(const std::string& program) {
  for (const LinkAlias& alias : LINK_ALIASES)
    if (program == alias.program) return std::string(alias.link);
  return program;
}

std::string program_of_link(const std::string& name) {
  for (const LinkAlias& alias : LINK_ALIASES)
    if (name == alias.link) return std::string(alias.program);
  return name;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Longer text comes back whole, never cut, so a long name only shifts its own line.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void print_help(HostIo& io, const ProgramRegistry& registry) {
  std::string text =
      "usage: qivo PROGRAM [ARGUMENTS...]\n"
      "Runs a program of the suite in a PC of its own; the exit status is the\n"
      "program's exit code. Each program also has a link of its own name; the\n"
      "command interpreter's is qivocmd, since bash takes `command` for itself.\n"
      "Ctrl+\\ always ends the machine, full screen or not.\n\n"
      "Programs (qivo help PROGRAM or qivo PROGRAM --help shows one's usage):\n";
  for (const auto& p : registry.all()) {
    std::string name = p.file_name.substr(0, p.file_name.find('.'));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string link = link_of_program(name);
    text += "  " + padded(name, 10) + " " + p.summary +
            (link != name ? " (in a shell: " + link + ")" : "") + "\n";
  }
  text +=
      "\nOld files to today's formats, with no machine to set up: qivo export text|html\n"
      "DOC [OUT] and qivo export font LIBRARY OUT (qivo export --help tells more).\n"
      "\nThe machine is set up by environment variables (see README.md):\n"
      "  QIVO_DRIVES   drive mapping, e.g. C=/srv/dos;D=/mnt/cd:cdrom (default C=/)\n"
      "  QIVO_HOME     host directory of the program and data files (never written)\n"
      "  QIVO_USER_DIR the user's own files of the program drive Q: over them\n"
      "                (default $XDG_DATA_HOME/qivo, ~/.local/share/qivo)\n"
      "  QIVO_DATE, QIVO_TIME, QIVO_CONSOLE, QIVO_CLOCK, QIVO_KEYS, QIVO_DISPLAY, ...\n";
  io.write_out(text);
}

void print_usage(HostIo& io, const ProgramInfo& info) {
  std::string name = info.file_name.substr(0, info.file_name.find('.'));
  std::string text = name + ": " + info.summary + "\n";
  if (!info.usage.empty()) text += "\n" + info.usage;
  if (!text.ends_with('\n')) text += '\n';
  text +=
      "\nIn DOS arguments host paths are written with '\\' (a '/' starts an option);\n"
      "the machine's settings are listed by qivo --help. Ctrl+\\ ends the program\n"
      "at once, whatever it shows.\n";
  io.write_out(text);
}

// Arguments arrive in the host's character set; DOS sees GB2312. With a
// GB2312 console, and for an argument that is no UTF-8 at all (GB2312 bytes
// made with iconv at a UTF-8 shell), the bytes are the GB2312 text already.
std::string command_tail(const std::vector<std::string>& args, size_t first, bool host_utf8) {
  std::string tail;
  for (size_t i = first; i < args.size(); ++i) {
    std::string word = host_utf8 && is_valid_utf8(args[i]) ? gb(args[i]) : args[i];
    bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    tail += " ";
    tail += quote ? "\"" + word + "\"" : word;
  }
  return tail;
}

// QIVO_RESIDENT: programs of the program drive that are started first and
// stay resident (the stand-ins of resident Chinese systems, TIANHUI.COM ...),
// in the order given, separated by commas or blanks.
bool start_residents(Machine& machine, const MachineConfig& config, HostIo& io) {
  std::string list = config.get("QIVO_RESIDENT");
  // Repeated separators name nothing: "A.COM,,B.COM" starts two programs.
  for (char& c : list)
    if (c == ',') c = ' ';
  std::istringstream names(list);
  for (std::string name; names >> name;) {
    const std::string path = std::string(1, config.program_drive) + ":\\" + name;
    const ExecResult r = machine.run_first(path, "");
    // A program that runs and ends normally is a failure here as well, and the ones after it are
    // not started.
    if (r.error || !r.resident) {
      io.write_err("qivo: QIVO_RESIDENT: " + name +
                   (r.error ? " cannot be started\n" : " did not stay resident\n"));
      return false;
    }
  }
  return true;
}

}  // namespace

std::string suite_program_directory() {
  std::map<std::string, std::string> env = host_environment();
  std::string home = env.count("QIVO_HOME") ? env["QIVO_HOME"] : default_program_directory();
  if (std::string resolved = posix_files()->real_path(home); !resolved.empty()) home = resolved;
  return home;
}

int boot_from_command_line(int argc, char** argv,
                           const std::function<void(ProgramRegistry&)>& register_programs) {
  std::shared_ptr<HostIo> io = make_process_host_io();
  ignore_file_size_signal();
  ProgramRegistry registry;
  register_programs(registry);

  std::vector<std::string> args(argv, argv + argc);
  std::string invoked = base_name(args.empty() ? "qivo" : args[0]);
  size_t first_arg = 1;
  std::string program;
  if (invoked == "qivo") {
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
      print_help(*io, registry);
      return args.size() < 2 ? BOOT_USAGE_ERROR : 0;
    }
    if (args[1] == "help" && args.size() == 2) {
      print_help(*io, registry);
      return 0;
    }
    program = args[1];
    first_arg = 2;
  } else {
    program = invoked;
  }
  program = program_of_link(program);
  // "qivo help PROGRAM" and "qivo PROGRAM --help" (or "tbldbf --help")
  // answer with the usage and start no machine.
  bool wants_usage = false;
  if (invoked == "qivo" && program == "help" && args.size() > 2) {
    program = program_of_link(args[2]);
    wants_usage = true;
  } else if (args.size() == first_arg + 1 && args[first_arg] == "--help") {
    wants_usage = true;
  }
  const ProgramInfo* info = registry.find_by_stem(program);
  if (!info) info = registry.find(program);
  if (!info) {
    io->write_err("qivo: no program named '" + program + "' (qivo --help lists them)\n");
    return BOOT_USAGE_ERROR;
  }
  if (wants_usage) {
    print_usage(*io, *info);
    return 0;
  }

  std::map<std::string, std::string> env = host_environment();
  const std::string home = suite_program_directory();
  add_installed_defaults(env, home, *posix_files());
  std::vector<std::string> errors;
  MachineConfig config =
      MachineConfig::from_environment(env, host_current_directory(), home, errors);
  if (errors.empty()) check_drive_roots(config, *posix_files(), errors);
  if (errors.empty()) settle_user_layer(config, *posix_files(), errors);
  if (errors.empty()) check_screen_directory(config, *posix_files(), errors);
  for (const auto& e : errors) io->write_err("qivo: " + e + "\n");
  if (!errors.empty()) return BOOT_USAGE_ERROR;
  if (!config.locale_hint.empty() && io->out_is_terminal()) io->write_err(config.locale_hint);

  std::string tail = command_tail(args, first_arg, config.console_utf8);
  if (tail.size() > MAX_COMMAND_TAIL) {
    io->write_err("qivo: the command line is longer than the 126 bytes DOS can pass\n");
    return BOOT_USAGE_ERROR;
  }

  Machine machine(config, io);
  register_programs(machine.programs());
  std::string path = std::string(1, config.program_drive) + ":\\" + info->file_name;
  if (!start_residents(machine, config, *io)) return BOOT_USAGE_ERROR;
  ExecResult result = machine.run_first(path, tail);
  if (result.error) {
    io->write_err("qivo: cannot start " + path + " (DOS error " + std::to_string(result.error) +
                  ")" + (result.error == 2 ? ": its program file is missing from QIVO_HOME" : "") +
                  "\n");
    return BOOT_USAGE_ERROR;
  }
  return result.exit_code;
}

}  // namespace pc
