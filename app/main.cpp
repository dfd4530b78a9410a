// qivo: boots a PC and runs one program of the suite in it.
//
//   qivo PROGRAM [ARGUMENTS...]     e.g. qivo tbldbf SAMPLE.TXT OUT
//   PROGRAM [ARGUMENTS...]          through the link build/bin/<program>
//   qivo export ...                 old files to today's formats (host side)
//
// The exit status is the program's DOS exit code.
#include <string_view>
#include <vector>

#include "exports/export_command.h"
#include "pc/host/hostio.h"
#include "pc/machine/boot.h"
#include "programs.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "export") {
    const std::string invoked = argv[0];
    if (invoked == "qivo" || invoked.ends_with("/qivo")) {
      auto io = pc::make_process_host_io();
      return exports::run_export(std::vector<std::string>(argv + 2, argv + argc), *io,
                                 pc::suite_program_directory());
    }
  }
  return pc::boot_from_command_line(argc, argv, register_all_programs);
}
