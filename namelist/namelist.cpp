#include "namelist/namelist.h"

#include "namelist/programs.h"

namespace namelist {

void register_namelist(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"DIRLIST.EXE",
                               "file or directory names of a directory or a tree into EACHDO.NAM",
                               make_dirlist, dirlist_usage()});
  registry.add(pc::ProgramInfo{"EACHDO.EXE",
                               "a command for every line of EACHDO.NAM, the line in place of ##",
                               make_eachdo, eachdo_usage()});
}

}  // namespace namelist
