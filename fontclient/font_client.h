// The far-call side of a font service client (the editor, QIVOFD, QIVOZZ):
// it keeps a request block and a glyph bitmap in the client's own memory,
// starts QIVOFONT.EXE from the program directory with the block's address
// and calls the service's far entry once per request.
#pragma once

#include <cstdint>
#include <string>

#include "font/fontreq.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace fontclient {

class FontClient {
 public:
  // Reserves the block and a bitmap of row_bytes x rows in the client's
  // memory and fills in the request fields with entry 0.
  explicit FontClient(pc::Process& client, uint16_t row_bytes = 80, uint16_t rows = 160);

  // Starts the service; false when it did not sign on (entry still 0).
  bool start();
  // The eight digits of the block's address, as the client passes them.
  std::string block_digits() const;

  font::FontRequestBlock block() { return font::FontRequestBlock(machine_.memory(), block_); }
  pc::FarPtr bitmap() const { return bitmap_; }

  // One far call of the entry with the request code as it stands.
  void call(uint16_t request);
  // A glyph request with the draw key set, as a client sends it.
  void request_glyph(uint16_t char_code, uint16_t typeface, uint16_t width, uint16_t height);

  // The registers as they were before and after the last call.
  const pc::Regs& regs_before() const { return before_; }
  const pc::Regs& regs_after() const { return after_; }

 private:
  pc::Machine& machine_;
  pc::Process& client_;
  pc::FarPtr block_{};
  pc::FarPtr bitmap_{};
  pc::Regs before_{}, after_{};
};

}  // namespace fontclient
