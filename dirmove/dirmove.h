// DIRMOVE.EXE: moves a group of files from one directory to another without
// losing work. A file the target lacks is copied, compared and only then
// deleted from the source; a file the target has with the same content is
// deleted from the source; a file the target has with other content stays,
// or with /P the user decides, looking at both with QIVOFC if need be.
#pragma once

#include "pc/machine/program.h"

namespace dirmove {

// Adds DIRMOVE.EXE to the machine's programs.
void register_dirmove(pc::ProgramRegistry& registry);

}  // namespace dirmove
