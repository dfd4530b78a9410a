// The two programs of this directory and what their usage texts share.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "pc/machine/program.h"

namespace namelist {

// The closing lines of both usage texts.
inline constexpr std::array<std::string_view, 2> AUTHOR_LINES = {
    "    QIVO tools on Linux",
    "    QIVO 中文字表处理系统的辅助工具",
};

std::unique_ptr<pc::Program> make_dirlist();
std::unique_ptr<pc::Program> make_eachdo();
// The usage texts, UTF-8, for `qivo help`.
std::string dirlist_usage();
std::string eachdo_usage();

}  // namespace namelist
