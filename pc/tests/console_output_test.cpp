// Console output that the host holds back: what a program wrote is handed
// on before it waits for a key and when the machine ends, and a double-byte
// character split across writes still reaches the host whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace {

// Keeps standard output back until `flush`, as the process's streams do.
class HoldingHostIo : public pc::HostIo {
 public:
  void write_out(std::string_view bytes) override { held.append(bytes); }
  void write_err(std::string_view bytes) override { err.append(bytes); }
  size_t read_in(char*, size_t) override { return 0; }
  bool out_is_terminal() const override { return terminal; }
  bool in_is_terminal() const override { return false; }
  void flush() override {
    shown += held;
    held.clear();
  }
  std::string held, shown, err;
  bool terminal = false;
};

std::unique_ptr<pc::Machine> machine_on(std::shared_ptr<HoldingHostIo> host, bool utf8,
                                        std::string ambiguous = "") {
  pc::MachineConfig config;
  config.console_utf8 = utf8;
  config.variables = {{"QIVO_CLOCK", "virtual"}, {"QIVO_DISPLAY", "none"}, {"QIVO_KEYS", "y"}};
  if (!ambiguous.empty()) config.variables["QIVO_TERMINAL_AMBIGUOUS"] = ambiguous;
  return std::make_unique<pc::Machine>(config, host);
}

void write_out(pc::Machine& machine, std::string_view text) {
  machine.dos().write(
      1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(ConsoleOutput, ShownBeforeTheProgramWaitsForAKey) {
  auto host = std::make_shared<HoldingHostIo>();
  auto machine = machine_on(host, false);
  write_out(*machine, "Continue (Y/N)? ");
  EXPECT_EQ(host->shown, "");
  EXPECT_EQ(machine->bios().read_key() & 0xFF, 'y');
  EXPECT_EQ(host->shown, "Continue (Y/N)? ");
}

TEST(ConsoleOutput, ShownWhenTheMachineEnds) {
  auto host = std::make_shared<HoldingHostIo>();
  {
    auto machine = machine_on(host, false);
    write_out(*machine, "12345\r");
  }
  EXPECT_EQ(host->held, "");
  EXPECT_EQ(host->shown, "12345\r");
}

TEST(ConsoleOutput, DoubleByteCharacterSplitAcrossWritesConvertsWhole) {
  auto host = std::make_shared<HoldingHostIo>();
  const std::string text = pc::gb("表格转换完成：共 3 行");
  {
    auto machine = machine_on(host, true);
    // Every cut, also inside each character.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      write_out(*machine, text.substr(0, cut));
      write_out(*machine, text.substr(cut));
      write_out(*machine, "\n");
    }
  }
  std::string expected;
  for (size_t cut = 0; cut <= text.size(); ++cut) expected += "表格转换完成：共 3 行\n";
  EXPECT_EQ(host->shown, expected);
}

// A table drawn with GB2312 box-drawing characters: in a terminal that draws
// them one column wide each is completed to two, so its columns line up
// with the two-column Chinese; into a file or pipe, or where the terminal
// draws them wide itself, the plain conversion.
TEST(ConsoleOutput, BoxDrawingIsCompletedToTwoColumnsOnlyForANarrowTerminal) {
  const std::string table = pc::gb("┌──┬──┐\r\n│中文│ab  │\r\n");
  const struct {
    bool terminal;
    const char* ambiguous;
    const char* shown;
  } cases[] = {
      {true, "", "┌─────┬─────┐ \r\n│ 中文│ ab  │ \r\n"},
      {true, "narrow", "┌─────┬─────┐ \r\n│ 中文│ ab  │ \r\n"},
      {true, "wide", "┌──┬──┐\r\n│中文│ab  │\r\n"},
      {false, "", "┌──┬──┐\r\n│中文│ab  │\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal " : "file ") + c.ambiguous);
    auto host = std::make_shared<HoldingHostIo>();
    host->terminal = c.terminal;
    {
      auto machine = machine_on(host, true, c.ambiguous);
      write_out(*machine, table);
    }
    EXPECT_EQ(host->shown, c.shown);
  }
}

}  // namespace
