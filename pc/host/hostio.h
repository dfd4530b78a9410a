// The host's standard streams as the machine sees them. Tests give a machine
// an in-memory one; the qivo executable uses the process's own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pc {

class HostIo {
 public:
  virtual ~HostIo() = default;
  virtual void write_out(std::string_view bytes) = 0;
  virtual void write_err(std::string_view bytes) = 0;
  // Reads up to `size` bytes of standard input; 0 at end of input.
  virtual size_t read_in(char* buffer, size_t size) = 0;
  // True once after read_in gave 0 because the user pressed Ctrl+C at the
  // terminal it waited on (the terminal has dropped the line typed so far);
  // `echoed` tells whether the terminal showed the "^C" itself.
  virtual bool take_break(bool& echoed) {
    echoed = false;
    return false;
  }
  virtual bool out_is_terminal() const = 0;
  virtual bool in_is_terminal() const = 0;
};

// The process's file descriptors 0, 1 and 2.
std::shared_ptr<HostIo> make_process_host_io();

// Captures output and serves input from a string.
class MemoryHostIo : public HostIo {
 public:
  explicit MemoryHostIo(std::string input = "") : input_(std::move(input)) {}
  void write_out(std::string_view bytes) override { out.append(bytes); }
  void write_err(std::string_view bytes) override { err.append(bytes); }
  size_t read_in(char* buffer, size_t size) override;
  bool out_is_terminal() const override { return false; }
  bool in_is_terminal() const override { return false; }

  std::string out;
  std::string err;

 private:
  std::string input_;
  size_t position_ = 0;
};

// Standard streams that keep nothing and give nothing: for benchmarks, whose
// programs' output would only measure the capture.
class DiscardingHostIo : public HostIo {
 public:
  void write_out(std::string_view) override {}
  void write_err(std::string_view) override {}
  size_t read_in(char*, size_t) override { return 0; }
  bool out_is_terminal() const override { return false; }
  bool in_is_terminal() const override { return false; }
};

}  // namespace pc
