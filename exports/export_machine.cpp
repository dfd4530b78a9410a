#include "exports/export_machine.h"

#include <system_error>

#include "font/qivofont.h"
#include "pc/host/host_files.h"

namespace exports {
namespace {

constexpr const char* EXPORT_PROGRAM = "EXPORT.EXE";
// A font library is the largest input; nothing the suite reads comes near.
constexpr size_t INPUT_LIMIT = size_t{64} << 20;

std::string reason_of(std::errc e) {
  return std::make_error_code(e).message();
}

bool write_program_file(const std::string& dir, const std::string& name) {
  return pc::write_host_file(*pc::posix_files(), dir + "/" + name,
                             "QIVO program " + name + "\r\n") == pc::HOST_OK;
}

}  // namespace

std::string host_directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

ExportMachine::ExportMachine(const ExportPlaces& places)
    : places_(places), scratch_("qivo-export-"), io_(std::make_shared<pc::MemoryHostIo>()) {
  pc::HostFiles& files = *pc::posix_files();
  if (scratch_.path().empty()) {
    error_ = "cannot make a temporary directory";
    return;
  }
  drive_c_ = scratch_.path() + "/c";
  drive_q_ = scratch_.path() + "/q";
  if (files.make_directory(drive_c_) != pc::HOST_OK ||
      files.make_directory(drive_q_) != pc::HOST_OK) {
    error_ = "cannot make a temporary directory";
    return;
  }
  const pc::HostStatus status = files.status(places.input);
  if (status.kind != pc::HostKind::regular) {
    error_ = places.input + ": " +
             (status.kind == pc::HostKind::missing ? "no such file" : "not a regular file");
    return;
  }
  std::string bytes;
  if (!pc::read_host_file(files, places.input, INPUT_LIMIT, bytes)) {
    error_ = places.input + ": cannot be read";
    return;
  }
  if (bytes.size() >= INPUT_LIMIT) {
    error_ = places.input + ": larger than 64 MiB";
    return;
  }
  if (pc::HostError e = pc::write_host_file(files, drive_c_ + "/INPUT.DAT", bytes);
      e != pc::HOST_OK) {
    error_ = "cannot copy " + places.input + ": " + reason_of(e);
    return;
  }
  if (!write_program_file(drive_q_, EXPORT_PROGRAM) ||
      !write_program_file(drive_q_, "QIVOFONT.EXE")) {
    error_ = "cannot write into the temporary directory";
  }
}

bool ExportMachine::add_program_file(const std::string& host_path, const std::string& name) {
  pc::HostFiles& files = *pc::posix_files();
  std::string bytes;
  if (!pc::read_host_file(files, host_path, INPUT_LIMIT, bytes)) return false;
  return pc::write_host_file(files, drive_q_ + "/" + name, bytes) == pc::HOST_OK;
}

bool ExportMachine::add_program_bytes(const std::string& bytes, const std::string& name) {
  return pc::write_host_file(*pc::posix_files(), drive_q_ + "/" + name, bytes) == pc::HOST_OK;
}

pc::Machine& ExportMachine::machine() {
  if (machine_) return *machine_;
  pc::MachineConfig config;
  pc::DriveMapping c;
  c.letter = 'C';
  c.host_root = drive_c_;
  pc::DriveMapping d;
  d.letter = 'D';
  d.host_root = pc::posix_files()->real_path(host_directory_of(places_.input));
  d.read_only = true;
  pc::DriveMapping q;
  q.letter = 'Q';
  q.host_root = drive_q_;
  config.drives = {c, d, q};
  config.current_drive = 'D';
  config.program_drive = 'Q';
  config.program_host_dir = drive_q_;
  config.console_utf8 = false;
  config.date = pc::DosDate{};
  config.time = pc::DosTime{};
  // The font service keeps its cache in extended memory through XMS.
  config.variables = {{"QIVO_CLOCK", "virtual"}, {"QIVO_DISPLAY", "none"}, {"QIVO_XMS", "3072"}};
  machine_ = std::make_unique<pc::Machine>(config, io_);
  font::register_qivofont(machine_->programs());
  machine_->programs().add(pc::ProgramInfo{EXPORT_PROGRAM, "an export", [this] {
                                             return std::make_unique<pc::FunctionProgram>(body_);
                                           }});
  return *machine_;
}

int ExportMachine::run(const std::function<int(pc::Process&)>& body) {
  if (!error_.empty()) return -1;
  body_ = body;
  pc::ExecResult r = machine().run_first(std::string("Q:\\") + EXPORT_PROGRAM, "");
  return r.error ? -1 : r.exit_code;
}

std::string commit_host_file(const std::string& path, const std::string& bytes) {
  pc::HostFiles& files = *pc::posix_files();
  const std::string beside = path + ".qivo-new";
  if (pc::HostError e = pc::write_host_file(files, beside, bytes); e != pc::HOST_OK) {
    files.remove(beside);
    return path + ": " + reason_of(e);
  }
  if (pc::HostError e = files.rename(beside, path); e != pc::HOST_OK) {
    files.remove(beside);
    return path + ": " + reason_of(e);
  }
  return {};
}

}  // namespace exports
