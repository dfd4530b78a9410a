// The machine an export runs in for a moment: the suite's readers take their
// input through DOS, so the host side of qivo boots a headless machine whose
// C: is a scratch directory holding a copy of the input under a plain DOS
// name, D: (read-only) the input's own host directory for the files it names
// (a document's pictures), and Q: the program directory (the font service).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/host/hostio.h"
#include "pc/host/temporary_directory.h"
#include "pc/machine/machine.h"

namespace exports {

// Where what the export needs lives on the host.
struct ExportPlaces {
  std::string input;        // the host file to export
  std::string program_dir;  // the suite's program directory (QIVO_HOME)
};

class ExportMachine {
 public:
  // The DOS name the input is copied to on C:.
  static constexpr const char* INPUT_NAME = "C:\\INPUT.DAT";

  explicit ExportMachine(const ExportPlaces& places);
  // Empty when the machine could be made; else why not (UTF-8, for the user).
  const std::string& error() const { return error_; }

  // Puts a copy of a host file into the scratch program drive under `name`
  // (the font service looks for its libraries there); false when it cannot.
  bool add_program_file(const std::string& host_path, const std::string& name);
  // The same with the file's bytes given.
  bool add_program_bytes(const std::string& bytes, const std::string& name);

  // Runs `body` as a program of the machine (current drive D:, the input's
  // directory); its exit code, or -1 when it could not be started.
  int run(const std::function<int(pc::Process&)>& body);

  // What the machine wrote to its standard streams.
  const std::string& out() const { return io_->out; }
  const std::string& err() const { return io_->err; }

 private:
  pc::Machine& machine();

  ExportPlaces places_;
  pc::TemporaryDirectory scratch_;
  std::string drive_c_;
  std::string drive_q_;
  std::string error_;
  std::shared_ptr<pc::MemoryHostIo> io_;
  std::unique_ptr<pc::Machine> machine_;
  std::function<int(pc::Process&)> body_;
};

// Writes `bytes` to the host file `path` beside it first and renames it over
// the old one, so a failed write never leaves half a file under the name.
// Empty on success, else the reason (UTF-8).
std::string commit_host_file(const std::string& path, const std::string& bytes);

// The directory part of a host path ("." when it has none).
std::string host_directory_of(const std::string& path);

}  // namespace exports
