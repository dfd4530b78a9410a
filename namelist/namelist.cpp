#include "namelist/namelist.h"

#include "namelist/programs.h"

namespace namelist {

void register_namelist(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"DIRLIST.EXE",
                               "lists file or directory names into EACHDO.NAM: "
                               "DIRLIST path-and-pattern [/S | /SF] [/N]",
                               make_dirlist});
  registry.add(pc::ProgramInfo{"EACHDO.EXE",
                               "runs a command for every line of EACHDO.NAM, the line in "
                               "place of ##: EACHDO [/listfile] command ##",
                               make_eachdo});
}

}  // namespace namelist
