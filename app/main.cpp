// qivo: boots a PC and runs one program of the suite in it.
//
//   qivo PROGRAM [ARGUMENTS...]     e.g. qivo tbldbf SAMPLE.TXT OUT
//   PROGRAM [ARGUMENTS...]          through the link build/bin/<program>
//
// The exit status is the program's DOS exit code.
#include "pc/machine/boot.h"
#include "programs.h"

int main(int argc, char** argv) {
  return pc::boot_from_command_line(argc, argv, register_all_programs);
}
