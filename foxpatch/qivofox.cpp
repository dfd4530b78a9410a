// QIVOFOX: shows the five names FoxBASE+ starts from its dot prompt, asks
// which one to replace, and puts the program's name there, in the executable
// and then in FOXPLUS.RSC. Both files are checked before either is written;
// each is changed only through a patched copy that replaces it in one step
// when it is whole.
#include "foxpatch/qivofox.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/textline.h"
#include "foxpatch/name_table.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace foxpatch {
namespace {

// Tried in this order; the first one that can be read is the one used.
constexpr std::array<std::string_view, 3> EXECUTABLE_NAMES = {"FOXPLUS.EXE", "FOX.EXE",
                                                              "MFOXPLUS.EXE"};
constexpr char RESOURCE_NAME[] = "FOXPLUS.RSC";
constexpr std::string_view BANNER =
    "QIVOFOX  让程序在 FoxBASE+ 2.1 的圆点下直接运行    QIVO tools on Linux";
constexpr std::array<std::string_view, 3> USAGE = {
    "本程序可使某个大程序(如QIVO等)能直接在FoxBASE 2.1的“.”下运行(不用RUN)。",
    "用法:  QIVOFOX 程序名[.EXE] [FOXBASE软件所在的路径名]",
    "例如:  QIVOFOX QIVO C:\\FOX",
};
// The column of "[ Len=" in the slot list (0-based: column 27).
constexpr size_t LENGTH_COLUMN = 26;
// The biggest piece one DOS read or write moves here.
constexpr size_t IO_PIECE = 32768;

// Changes only ASCII letters; the bytes of GB2312 characters lie above them and stay as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A file read whole, with the table of names found in it.
struct PatchTarget {
  // The copy and the set-aside original get their names from this path, so they lie in the same
  // directory.
  std::string path;
  // replace_slot edits these bytes in memory, and put_in_place then writes all of them out, so
  // they must be the complete file.
  std::vector<uint8_t> bytes;
  // Added to a slot's start, which counts from the table, to get a position in the file.
  size_t table_offset = 0;
  std::array<NameSlot, SLOT_COUNT> slots;
};

class QivoFox : public pc::Program {
 public:
  int run(pc::Process& process) override {
    machine_ = &process.machine();
    dos_ = &machine_->dos();
    const std::vector<std::string> args = process.arguments();
    if (args.size() < 2 || (args.size() > 2 && args[2][0] == '?')) {
      show_usage();
      return 0;
    }
    std::string name = upper(args[1]);
    if (qivo::char_position(name.c_str(), '.') == 0) name += ".EXE";
    std::string directory;
    if (args.size() > 2) {
      directory = upper(args[2]);
      if (directory.back() != '\\' && directory.back() != ':') directory += '\\';
    }
    say("");
    say(pc::gb(BANNER));
    say("");

    std::optional<PatchTarget> executable = open_executable(directory);
    if (!executable) return 0;
    list_slots(*executable);
    say("");
    say(pc::gb("原来在FOXBASE可直接运行上述程序，现在你准备用"));
    say(name + " [ Len=" + std::to_string(name.size()) + " ] " +
        pc::gb("替换其中的那个程序？ 请选择序号(1-5): "));
    say("");

    const int choice = read_choice();
    if (choice < 0) {
      say(pc::gb("你选择未替换!"));
      return 0;
    }
    const std::string bare_name = name.substr(0, name.find('.'));
    if (!fits(*executable, choice, name)) return 0;
    // The resource file is checked whole before the executable is touched:
    // an executable patched alone names a program FOXPLUS.RSC does not.
    const std::string resource_path = directory + RESOURCE_NAME;
    std::optional<PatchTarget> resource = read_target(resource_path);
    const bool resource_there = dos_->get_attributes(resource_path).ok();
    if (resource_there && (!resource || !locate_table(*resource, RESOURCE_TABLE_OFFSET) ||
                           !fits(*resource, choice, bare_name))) {
      say(executable->path + pc::gb("未改动"));
      return 0;
    }

    patch(*executable, choice, name);
    if (resource) patch(*resource, choice, bare_name);
    if (!write_beside(*executable) || (resource && !write_beside(*resource))) {
      remove_copies(*executable, resource);
      say(executable->path + pc::gb("写入失败,文件未改动"));
      return 0;
    }
    if (!put_in_place(*executable)) {
      remove_copies(*executable, resource);
      say(executable->path + pc::gb("写入失败,文件未改动"));
      return 0;
    }
    say(executable->path + pc::gb("替换成功!"));
    say("");
    say(pc::gb("下面从FOXPLUS.RSC中替换"));
    if (!resource) {
      say(resource_path + pc::gb("文件不存在"));
      return 0;
    }
    if (!put_in_place(*resource)) {
      remove_copies(*executable, resource);
      say(resource->path + pc::gb("写入失败,文件未改动"));
      return 0;
    }
    say(resource->path + pc::gb("替换成功!"));
    return 0;
  }

 private:
  void say(std::string_view text) {
    qivo::print_str(*dos_, text);
    qivo::print_newline(*dos_);
  }

  void show_usage() {
    for (size_t i = 0; i < USAGE.size(); ++i) {
      if (i > 0) say("");
      say(pc::gb(USAGE[i]));
    }
  }

  // The file read whole when it can be opened for update, as the patch
  // needs; nothing otherwise.
  std::optional<PatchTarget> read_target(const std::string& path) {
    const auto handle = dos_->open(path, pc::OpenMode::read_write);
    if (!handle.ok()) return std::nullopt;
    PatchTarget target;
    target.path = path;
    std::vector<uint8_t> piece(IO_PIECE);
    bool failed = false;
    for (;;) {
      const auto got = dos_->read(handle.value, piece);
      if (!got.ok()) failed = true;
      // A read of zero bytes is the end of the file; an error also ends the loop but is
      // remembered.
      if (!got.ok() || got.value == 0) break;
      target.bytes.insert(target.bytes.end(), piece.begin(), piece.begin() + got.value);
    }
    dos_->close(handle.value);
    // Part of a file must not be passed on: its length would be wrong, and writing it back would
    // cut the file short.
    if (failed) {
      say(path + pc::gb("读不出来,不能修改"));
      return std::nullopt;
    }
    return target;
  }

  // A candidate that cannot be read is reported and the next one tried. The first that can be read
  // decides: if its length or its table is not right, the search ends there and no other file is
  // touched.
  std::optional<PatchTarget> open_executable(const std::string& directory) {
    for (std::string_view candidate : EXECUTABLE_NAMES) {
      const std::string path = directory + std::string(candidate);
      std::optional<PatchTarget> target = read_target(path);
      if (!target) {
        say(path + pc::gb("文件不存在"));
        continue;
      }
      // The length stands for the version: 249872 bytes put the table at 226504, 256000 bytes at
      // 232506.
      const std::optional<uint32_t> offset = table_offset_for_length(target->bytes.size());
      if (!offset) {
        say(path + pc::gb("文件长度不等于249872,也不等于256000,不能修改"));
        return std::nullopt;
      }
      if (!locate_table(*target, *offset)) return std::nullopt;
      return target;
    }
    return std::nullopt;
  }

  bool locate_table(PatchTarget& target, size_t offset) {
    target.table_offset = offset;
    // The comparison comes first because the subtraction is unsigned and would wrap round for a
    // file that ends before the offset. Such a file gives 0, and the empty table searched below is
    // refused.
    const size_t available = target.bytes.size() > offset ? target.bytes.size() - offset : 0;
    const std::string_view table(reinterpret_cast<const char*>(target.bytes.data()) + offset,
                                 std::min(available, TABLE_READ_SIZE));
    const auto slots = find_slots(available > 0 ? table : std::string_view());
    if (!slots) {
      say(target.path + pc::gb("中找不到程序名表,不能修改"));
      return false;
    }
    // The slots are filled only on success, so list_slots and replace_slot may be used only after
    // this has returned true.
    target.slots = *slots;
    return true;
  }

  void list_slots(const PatchTarget& target) {
    for (int i = 0; i < SLOT_COUNT; ++i) {
      const NameSlot& slot = target.slots[static_cast<size_t>(i)];
      std::string line = "      " + std::to_string(i + 1) + " --- " + slot.name;
      // The text before the name takes 12 characters, so names of up to 14 line up. A longer line
      // is left alone, because resize would cut it.
      if (line.size() < LENGTH_COLUMN) line.resize(LENGTH_COLUMN, ' ');
      say(line + "  [ Len=" + std::to_string(slot.length) + " ]");
    }
  }

  // The slot number 0..4 of the key pressed, or -1 for any other key.
  int read_choice() {
    qivo::Console con(*machine_);
    const uint16_t key = con.bios_key(0);
    // The low byte of a BIOS key is its character, the high byte its scan code. '2' gives 1, the
    // index of the second slot.
    const int c = key & 0xFF;
    return c >= '1' && c <= '5' ? c - '1' : -1;
  }

  bool fits(const PatchTarget& target, int choice, const std::string& name) {
    if (name_fits(target.slots[static_cast<size_t>(choice)], name)) return true;
    say(pc::gb("文件名空间不够,不能替换,请重新执行并选择其他!"));
    return false;
  }

  static void patch(PatchTarget& target, int choice, const std::string& name) {
    put_name(target.bytes, target.table_offset, target.slots[static_cast<size_t>(choice)], name);
  }

  // FOXPLUS.EX$ and FOXPLUS.RS$: the two files share their name.
  static std::string copy_name(const PatchTarget& target) {
    std::string copy = target.path;
    copy.back() = '$';
    return copy;
  }

  void remove_copies(const PatchTarget& executable, const std::optional<PatchTarget>& resource) {
    for (const PatchTarget* target : {&executable, resource ? &*resource : nullptr}) {
      if (target && dos_->get_attributes(copy_name(*target)).ok()) dos_->remove(copy_name(*target));
    }
  }

  bool write_all(uint16_t handle, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const size_t n = std::min(IO_PIECE, bytes.size() - done);
      const auto written = dos_->write(handle, std::span<const uint8_t>(bytes.data() + done, n));
      // DOS reports a full disk as a short count without an error, so the count has to be compared
      // as well.
      if (!written.ok() || written.value != n) return false;
      done += n;
    }
    return true;
  }

  // The patched bytes, whole, in a copy beside the file.
  bool write_beside(const PatchTarget& target) {
    const auto handle = dos_->create(copy_name(target));
    if (!handle.ok()) return false;
    const bool whole = write_all(handle.value, target.bytes);
    return dos_->close(handle.value) == 0 && whole;
  }

  // The copy replaces the file in one step: moving the file aside first
  // left no FoxBASE+ executable under its name when stopped in between.
  bool put_in_place(const PatchTarget& target) {
    return dos_->rename_over(copy_name(target), target.path) == 0;
  }

  pc::Machine* machine_ = nullptr;
  pc::Dos* dos_ = nullptr;
};

}  // namespace

void register_qivofox(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"QIVOFOX.EXE", "a program FoxBASE+ 2.1 starts from its dot prompt",
                               [] { return std::make_unique<QivoFox>(); }, pc::usage_text(USAGE)});
}

}  // namespace foxpatch
