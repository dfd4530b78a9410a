// DIRLIST: the files matching a pattern, in one directory or in a whole tree,
// or the directories of a tree, on the screen and into EACHDO.NAM.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "common/textline.h"
#include "namelist/dir_tree.h"
#include "namelist/programs.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace namelist {
namespace {

constexpr std::array<std::string_view, 8> USAGE = {
    "    本程序显示所有文件和目录名。",
    "    用法：  DIRLIST 路径及文件名统配符 [/S[F]][/N]",
    "    无/S和/SF时     只显示所给目录下的文件名",
    "             /S     只显示所给目录下所有嵌套的子目录名",
    "            /SF     显示所给目录下所有嵌套的子目录下的文件名",
    "             /N     显示不带首部的公共部分",
    "    例如：显示当前目录下所有文件名。",
    "            DIRLIST .",
};

// Files that are listed: read-only, system and archive ones; hidden files
// and directories are not.
constexpr uint8_t LISTED_FILES = pc::attr::READ_ONLY | pc::attr::SYSTEM | pc::attr::ARCHIVE;

// The list could not be written (the listing on the screen is whole; the
// list EACHDO reads is the one there was before, if any).
constexpr int EXIT_LIST_NOT_WRITTEN = 2;

class DirList : public pc::Program {
 public:
  int run(pc::Process& process) override {
    dos_ = &process.machine().dos();
    std::vector<std::string> args = process.arguments();
    const bool files_of_tree = qivo::get_option(args, "/SF", 0, 0, 0) != 0;
    const bool tree = qivo::get_option(args, "/S", 0, 0, 0) != 0;
    bare_names_ = qivo::get_option(args, "/N", 0, 0, 0) != 0;
    if (qivo::get_option(args, "", 0, -1, -1) < 2) {
      for (std::string_view line : USAGE) say(pc::gb(line));
      say("");
      for (std::string_view line : AUTHOR_LINES) say(pc::gb(line));
      return 0;
    }

    const std::string directory = program_directory(process.program_path());
    const std::string list_path = directory + NAME_LIST_FILE;
    // Written as EACHDO.$$$ beside the list and renamed over it when whole:
    // a list cut short ends in a name cut short, which EACHDO would run its
    // command on.
    qivo::OutputFile list(*dos_, list_path);
    if (list.create()) list_ = &list.stream();
    std::string spec = args[1];
    std::string pattern;
    if (qivo::normalize_dir_spec(*dos_, spec, pattern, true) == 0) {
      common_part_ = spec.substr(0, spec.rfind('\\') + 1);
      if (files_of_tree || tree) {
        list_tree(spec, files_of_tree);
      } else {
        list_files(spec);
      }
    } else {
      say(pc::gb("路径无效: ") + args[1]);
    }
    if (!list_) {
      say(pc::gb("不能建立名单文件 ") + list_path);
      return EXIT_LIST_NOT_WRITTEN;
    }
    if (qivo::close_text_file(*list_) != 0 || list_failed_ || !list.commit()) {
      say(pc::gb("无法写完名单文件 ") + list_path);
      return EXIT_LIST_NOT_WRITTEN;
    }
    return 0;
  }

 private:
  void say(std::string_view text) {
    qivo::print_str(*dos_, text);
    qivo::print_newline(*dos_);
  }

  // Prints a name and writes it to the list, without the common leading
  // part when asked.
  void put_name(const std::string& path) {
    const std::string shown = bare_names_ && path.compare(0, common_part_.size(), common_part_) == 0
                                  ? path.substr(common_part_.size())
                                  : path;
    say(shown);
    // After the first failed write the list is left alone, while the names still appear on the
    // screen.
    if (list_ && !list_failed_ && qivo::write_text_line(shown.c_str(), *list_, false) != 0) {
      list_failed_ = true;
    }
  }

  // The files matching a full spec (directory and pattern, or a file).
  void list_files(const std::string& spec) {
    const std::string directory = spec.substr(0, spec.rfind('\\') + 1);
    pc::FindData found;
    // Only the names are shown: no file of the tree is looked at.
    for (uint16_t e = dos_->find_first(spec, LISTED_FILES, found, pc::Dos::FindDetail::names);
         e == 0; e = dos_->find_next(found)) {
      put_name(directory + found.name);
    }
  }

  void list_tree(const std::string& spec, bool files) {
    const size_t cut = spec.rfind('\\') + 1;
    const std::string pattern = spec.substr(cut);
    // The walk searches for "*.*", not the user's pattern, so directories holding no matching file
    // are visited too.
    DirectoryWalk walk(*dos_, spec.substr(0, cut), "*.*");
    while (std::optional<std::string> found = walk.next()) {
      // Drops the 3 characters of "*.*" that the walk appended; this number must change along with
      // that pattern.
      const std::string directory = found->substr(0, found->size() - 3);
      if (files) {
        list_files(directory + pattern);
      } else {
        put_name(directory + pattern);
      }
    }
  }

  pc::Dos* dos_ = nullptr;
  pc::Stream* list_ = nullptr;
  bool list_failed_ = false;
  bool bare_names_ = false;
  std::string common_part_;
};

}  // namespace

// Unlike run(), this adds the author lines without passing them through pc::gb.
std::string dirlist_usage() {
  std::string text = pc::usage_text(USAGE);
  for (std::string_view line : AUTHOR_LINES) {
    text += line;
    text += '\n';
  }
  return text;
}

// run() does not reset list_failed_, so a new object is what starts it at false.
std::unique_ptr<pc::Program> make_dirlist() {
  return std::make_unique<DirList>();
}

}  // namespace namelist
