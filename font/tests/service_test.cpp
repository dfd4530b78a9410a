// QIVOFONT in a machine: the command line, the sign-on, and the requests of
// a stand-in client against font libraries laid out on the mapped drives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "font/detail/dot_library.h"
#include "font/detail/font_service.h"
#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;
using font::FontSettings;
using font::RouteKind;
using font::ServiceState;
using fontclient::FontClient;
using Bytes = std::array<uint8_t, fontproto::FONT_REQUEST_BLOCK_SIZE>;

// Slot tables below hold this value where no library file was found and the glyph is read back
// from the screen instead. It is short so that whole tables fit on one line.
constexpr uint8_t Y = font::SCREEN_CAPTURE_SLOT;
// The high byte 0xB0 is row 15 counted from 0xA1, and the low byte 0xA1 is the first position of
// that row. File offsets for this character therefore need only the row, with no term for the
// position.
constexpr uint16_t SONG = 0xB0A1;  // 啊

std::string banner() {
  return qivo_test::gb("这是QIVO字库接口程序 请您运行QIVOFD") + "\r\n";
}

uint8_t video_mode(pc::Machine& m) {
  return m.memory().peek8({pc::bda::SEGMENT, pc::bda::VIDEO_MODE});
}

// A machine with QIVOFONT on Q: and a record of the service's state after
// each of its requests.
class FontServiceTest : public ::testing::Test {
 protected:
  // The observer copies the service's whole state into `seen`, and the next report overwrites it.
  // A test that needs the state of one particular request has to copy it before making another.
  FontServiceTest() {
    tm.add_programs([this](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [this](const ServiceState& s) { seen = s; });
    });
  }

  void write_config(const FontSettings& s, const std::string& where = "QIVOFONT.CFG",
                    char drive = 'Q') {
    tm.write_file(where, font_test::config_text(s), drive);
  }

  // Runs `body` as the client program with a started service.
  void with_client(const std::function<void(FontClient&, pc::Process&)>& body,
                   uint16_t rows = 160) {
    // The body runs inside the client program, before run() returns, so lambdas that capture
    // locals by reference are fine. Exit code 1 is kept for a service that did not sign on. The
    // ASSERT below leaves only this helper, so the calling test goes on after it fails.
    int code = tm.run([&](pc::Process& p) {
      FontClient client(p, 80, rows);
      if (!client.start()) return 1;
      body(client, p);
      return 0;
    });
    ASSERT_EQ(code, 0) << "the service did not sign on";
  }

  // Init, then one glyph request; the state as it was after the glyph.
  ServiceState init_and_glyph(uint16_t code, uint16_t typeface, uint16_t width, uint16_t height) {
    ServiceState after_glyph;
    with_client([&](FontClient& c, pc::Process&) {
      c.call(fontproto::REQ_INIT);
      c.request_glyph(code, typeface, width, height);
      after_glyph = seen;
      c.call(fontproto::REQ_CLOSE);
    });
    return after_glyph;
  }

  ServiceState init_only() {
    ServiceState after_init;
    with_client([&](FontClient& c, pc::Process&) {
      c.call(fontproto::REQ_INIT);
      after_init = seen;
      c.call(fontproto::REQ_CLOSE);
    });
    return after_init;
  }

  qivo_test::TestMachine tm;
  ServiceState seen;
};

// Positions not listed stay zero, so table({8, 0, 0, 0, 0, 8}) fills positions 0 and 5 of 25 and
// leaves 23 zeros. The loop does not check the count: at most 25 values may be given.
std::array<uint8_t, 25> table(std::initializer_list<int> values) {
  std::array<uint8_t, 25> t{};
  size_t i = 0;
  for (int v : values) t[i++] = static_cast<uint8_t>(v);
  return t;
}

// Takes a copy of the whole request block, so a test can show that a request changed no byte of
// it, including fields it does not name.
Bytes block_bytes(pc::Machine& m, pc::FarPtr at) {
  Bytes b{};
  m.memory().read(at, b);
  return b;
}

// --- command line and sign-on ---

TEST_F(FontServiceTest, CommandLineOfEightLowerCaseDigits) {
  struct Case {
    const char* tail;
    bool accepted;
  };
  const Case cases[] = {
      {"1a2b3c4d", true},   {" 1a2b3c4d", true}, {"1A2B3C4D", false},   {"1a2b3c4", false},
      {"1a2b3c4d5", false}, {"", false},         {"1a2b3c4d 0", false}, {"1a2b3c4g", false},
  };
  const pc::FarPtr block{0x1A2B, 0x3C4D};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    qivo_test::TestMachine m;
    m.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
    m.machine().memory().fill(block, 0, fontproto::FONT_REQUEST_BLOCK_SIZE);
    EXPECT_EQ(m.run_program("QIVOFONT.EXE", c.tail), 0);
    fontproto::FontRequestBlock b(m.machine().memory(), block);
    if (c.accepted) {
      EXPECT_EQ(m.out(), "");
      EXPECT_FALSE(b.entry().is_null());
      EXPECT_TRUE(m.machine().has_routine(b.entry()));
      EXPECT_NE(b.get(field::SERVICE_DS), 0);
      EXPECT_NE(b.get(field::SERVICE_SS), 0);
      EXPECT_NE(b.get(field::SERVICE_SP), 0);
      EXPECT_NE(b.get(field::SERVICE_BP), 0);
    } else {
      EXPECT_EQ(m.out(), banner());
      EXPECT_EQ(block_bytes(m.machine(), block), Bytes{});
    }
  }
}

TEST_F(FontServiceTest, SignOnAndTheCallersStack) {
  with_client([&](FontClient& c, pc::Process& p) {
    fontproto::FontRequestBlock b = c.block();
    pc::FarPtr entry = b.entry();
    EXPECT_TRUE(p.machine().has_routine(entry));
    EXPECT_EQ(seen.program_dir, "Q:\\");
    // The service's stack lies below the frame its start-up run left.
    EXPECT_LT(b.get(field::SERVICE_SP), b.get(field::SERVICE_BP));

    c.call(fontproto::REQ_INIT);
    // Two argument words and the return address lie on the caller's stack.
    EXPECT_EQ(b.get(field::CALLER_SS), c.regs_before().ss);
    EXPECT_EQ(b.get(field::CALLER_SP), c.regs_before().sp - 8);
    EXPECT_EQ(c.regs_after().ax, 0x1111);
    EXPECT_EQ(c.regs_after().bx, 0x2222);
    EXPECT_EQ(c.regs_after().si, 0x3333);
    EXPECT_EQ(c.regs_after().bp, 0x4444);
    EXPECT_EQ(c.regs_after().ds, c.regs_before().ds);
    EXPECT_EQ(c.regs_after().ss, c.regs_before().ss);
    EXPECT_EQ(c.regs_after().sp, c.regs_before().sp);
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, MissingQivofontExeLeavesTheEntryZero) {
  // The program stays registered with the machine and only its file on Q: goes away. Starting it
  // has to fail for want of the file.
  ASSERT_EQ(::unlink((tm.host_dir('Q') + "/QIVOFONT.EXE").c_str()), 0);
  int code = tm.run([](pc::Process& p) {
    FontClient client(p);
    bool started = client.start();
    // The conditional binds last, so the result is 1 if the client reports a start or if the entry
    // is set. Only a failed start that also left the entry null gives 0.
    return started || !client.block().entry().is_null() ? 1 : 0;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(FontServiceTest, BannerRequestPrintsTheBanner) {
  with_client([&](FontClient& c, pc::Process&) {
    tm.clear_output();
    c.call(fontproto::REQ_BANNER);
    EXPECT_EQ(tm.out(), banner());
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, ProgramDirectoryIsWhereTheServiceWasStarted) {
  FontSettings marked;
  marked.hzk16_file = "C:\\MARK\\HZK16";
  write_config(marked, "QIVO/QIVOFONT.CFG", 'C');
  tm.write_file("QIVO/QIVOFONT.DAT", "dat", 'C');
  tm.write_file("QIVO/QIVOFONT.EXE", "program", 'C');
  tm.write_file("QIVO/CLIENT.EXE", "program", 'C');
  uint16_t status = 0xFFFF;
  tm.add_program("CLIENT.EXE", [&](pc::Process& p) {
    FontClient c(p);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    status = c.block().get(field::STATUS);
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  ASSERT_EQ(tm.run_program("C:\\QIVO\\CLIENT.EXE"), 0);
  EXPECT_EQ(seen.program_dir, "C:\\QIVO\\");
  EXPECT_EQ(seen.settings.hzk16_file, "C:\\MARK\\HZK16");
  EXPECT_EQ(status, 0);  // QIVOFONT.DAT found in C:\QIVO
}

TEST_F(FontServiceTest, BeforeDos3TheConfigurationComesFromTheCurrentDirectory) {
  FontSettings marked;
  marked.hzk16_file = "C:\\MARK\\HZK16";
  write_config(marked, "QIVOFONT.CFG", 'C');  // C:\ is the current directory
  tm.machine().dos().set_version(2, 11);
  with_client([&](FontClient& c, pc::Process&) {
    EXPECT_EQ(seen.program_dir, "");
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(seen.settings.hzk16_file, "C:\\MARK\\HZK16");
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, ProgramDirectoryOfMoreThan39CharactersIsRefused) {
  struct Case {
    std::string dir;  // host path below C:
    bool signs_on;
  };
  const Case cases[] = {{"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD", true},  // C:\...\ = 39
                        {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/E", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    tm.write_file(c.dir + "/QIVOFONT.EXE", "program", 'C');
    std::string dos_dir = "C:\\" + c.dir + "\\";
    for (char& ch : dos_dir) ch = ch == '/' ? '\\' : ch;
    tm.clear_output();
    int code = tm.run([&](pc::Process& p) {
      FontClient client(p);
      pc::ExecResult r = p.machine().exec(dos_dir + "QIVOFONT.EXE", client.block_digits());
      if (r.error || r.exit_code != 0) return 2;
      bool signed_on = !client.block().entry().is_null();
      if (signed_on) client.call(fontproto::REQ_CLOSE);
      return signed_on ? 1 : 0;
    });
    EXPECT_EQ(code, c.signs_on ? 1 : 0);
    EXPECT_EQ(tm.out(), c.signs_on ? "" : banner());
  }
}

// --- init request ---

// An HZK16 with every row (267 616 bytes) whose 啊 is a corner: a bar
// along the top four rows and one down the first four columns.
std::string hzk16_with_corner() {
  std::string file(267616, '\0');
  // A 16 x 16 glyph takes 32 bytes and a row holds 94 of them, so this is 15 * 94 * 32 = 45120.
  // Each pixel row is two bytes: FF FF for the top four, F0 00 for the other twelve.
  std::size_t at = (0xB0 - 0xA1) * 94 * 32;
  for (int row = 0; row < 16; ++row) {
    file[at + 2 * row] = static_cast<char>(row < 4 ? 0xFF : 0xF0);
    file[at + 2 * row + 1] = static_cast<char>(row < 4 ? 0xFF : 0x00);
  }
  return file;
}

// The client's bitmap, one string of '#' and '.' per row, width pixels wide.
std::vector<std::string> bitmap_rows(FontClient& c, pc::Process& p, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> bytes(80);
    pc::FarPtr at = c.bitmap();
    // Rows are 80 bytes apart, the width with_client() gives the client's bitmap. Only the offset
    // moves and the segment stays, so the rows read must lie within one segment.
    at.offset = static_cast<uint16_t>(at.offset + 80 * y);
    p.machine().memory().read(at, bytes);
    std::string row;
    // The highest bit of a byte is its leftmost pixel. Pixel 10, for example, is in byte 1 and is
    // shifted down by 5 before the mask.
    for (int x = 0; x < width; ++x) row += (bytes[x / 8] >> (7 - x % 8) & 1) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

void clear_bitmap(FontClient& c, pc::Process& p) {
  // Covers 160 rows of 80 bytes, the default bitmap of with_client(). In a client started with
  // more rows, those past 160 would keep their old contents.
  std::vector<uint8_t> zeros(80 * 160);
  p.machine().memory().write(c.bitmap(), zeros);
}

// The corner of hzk16_with_corner() enlarged to size x size: both bars a
// quarter of the side.
std::vector<std::string> corner_of_size(int size) {
  std::vector<std::string> rows;
  // Exact only when the size is a multiple of 4: the 4 dots of 16 become 6 of 24, 12 of 48 and 15
  // of 60. The callers keep to such sizes.
  int bar = size / 4;
  for (int y = 0; y < size; ++y)
    rows.push_back(y < bar ? std::string(size, '#')
                           : std::string(bar, '#') + std::string(size - bar, '.'));
  return rows;
}

// Draws 啊 at size x size into a cleared bitmap and gives the bitmap back.
std::vector<std::string> draw_song(FontClient& c, pc::Process& p, uint16_t typeface, int size) {
  // Cleared before each drawing, so pixels of an earlier glyph cannot show up in the rows
  // compared.
  clear_bitmap(c, p);
  c.request_glyph(SONG, typeface, static_cast<uint16_t>(size), static_cast<uint16_t>(size));
  return bitmap_rows(c, p, size, size);
}

TEST_F(FontServiceTest, NothingPresentCapturesFromTheGraphicsScreen) {
  // The BIOS draws Chinese characters from this font, as a resident
  // Chinese system would.
  tm.write_file("CHINESE.FNT", hzk16_with_corner());
  tm.set_variable("QIVO_HZK16", tm.host_dir('C') + "/CHINESE.FNT");
  with_client([&](FontClient& c, pc::Process& p) {
    ASSERT_EQ(video_mode(p.machine()), 3);
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(c.block().get(field::STATUS), 1);  // no QIVOFONT.DAT
    EXPECT_EQ(seen.slot_library, table({Y, 0, 0, 0, 0, Y}));
    EXPECT_EQ(seen.first_outline, 0);
    EXPECT_EQ(seen.saved_video_mode, 3);
    EXPECT_EQ(video_mode(p.machine()), font::GRAPHICS_MODE_12H);

    // Every Chinese character comes from the screen at 16 x 16.
    for (int size : {16, 24, 48}) EXPECT_EQ(draw_song(c, p, 0, size), corner_of_size(size)) << size;

    c.call(fontproto::REQ_CLOSE);
    EXPECT_EQ(video_mode(p.machine()), 3);
  });
}

TEST_F(FontServiceTest, AlreadyInMode12hStaysThere) {
  with_client([&](FontClient& c, pc::Process& p) {
    p.machine().memory().poke8({pc::bda::SEGMENT, pc::bda::VIDEO_MODE}, 0x12);
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(seen.saved_video_mode, 0x12);
    c.call(fontproto::REQ_CLOSE);
    EXPECT_EQ(video_mode(p.machine()), 0x12);
  });
}

TEST_F(FontServiceTest, OnlyHzk16ServesEveryDotSize) {
  tm.write_file("UCDOS/HZK16", hzk16_with_corner());
  with_client([&](FontClient& c, pc::Process& p) {
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(seen.slot_library, table({8, 0, 0, 0, 0, 8}));
    EXPECT_EQ(seen.size_map,
              table({1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(seen.saved_video_mode, font::NO_VIDEO_MODE);
    EXPECT_EQ(video_mode(p.machine()), 3);

    // A 24 x 24 Song character is the 16-dot glyph of HZK16 (of its
    // every-row layout) enlarged; only which of its slots was read is
    // seen nowhere else.
    EXPECT_EQ(draw_song(c, p, 0, 24), corner_of_size(24));
    EXPECT_EQ(seen.last_route.slot, font::slot_of_letter('F'));

    // Typeface 30 behaves as typeface 0; 60 x 60 without outlines is class 4.
    EXPECT_EQ(draw_song(c, p, 30, 24), corner_of_size(24));
    EXPECT_EQ(seen.last_route.slot, font::slot_of_letter('F'));
    EXPECT_EQ(seen.last_route.typeface_row, 0);
    EXPECT_EQ(draw_song(c, p, 2, 60), corner_of_size(60));
    EXPECT_EQ(seen.last_route.size_class, 4);
    EXPECT_EQ(seen.last_route.slot, font::slot_of_letter('F'));
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, Hzk16VariantFromTheFileLength) {
  // Each layout keeps 啊 in another place: the corner drawn shows which
  // layout the length chose.
  struct Case {
    size_t length;
    int song_row;  // the row of the file holding row 0xB0
  };
  for (const Case& v : {Case{243488, 9}, Case{258688, 14}, Case{267616, 15}}) {
    std::string file = hzk16_with_corner();
    std::string glyph = file.substr((0xB0 - 0xA1) * 94 * 32, 32);
    file.assign(v.length, '\0');
    file.replace(static_cast<size_t>(v.song_row) * 94 * 32, 32, glyph);
    tm.write_file("UCDOS/HZK16", file);
    with_client([&](FontClient& c, pc::Process& p) {
      c.call(fontproto::REQ_INIT);
      EXPECT_EQ(draw_song(c, p, 0, 16), corner_of_size(16)) << v.length;
      c.call(fontproto::REQ_CLOSE);
    });
  }
  // An empty file draws nothing whatever its layout.
  tm.write_file("UCDOS/HZK16", "");
  ServiceState s = init_and_glyph(SONG, 0, 16, 16);
  EXPECT_EQ(s.current_dot_library, font::HZK16_LIBRARY);
  EXPECT_EQ(s.dot_file.hzk16_variant, 0);
}

// A library file of the test: host path, drive and length.
struct LibraryFile {
  std::string path;
  char drive;
  // One byte is enough for a library that init only looks for by name. Cases where the length
  // decides give their own.
  std::size_t bytes = 1;
};
// The length of the WPS full library's 16- and 24-dot parts.
constexpr std::size_t WPS_FULL_PLAIN_PARTS = 243648 + 81 * 94 * 72;

TEST_F(FontServiceTest, DotLibrariesFoundByTheirFamilyNames) {
  struct Case {
    const char* what;
    std::vector<LibraryFile> files;
    std::function<void(FontSettings&)> configure;
    std::vector<std::pair<char, int>> slots;  // slot letter and slot_library value
  };
  const Case cases[] = {
      {"UCDOS 24-dot Song under a head with a directory",
       {{"UCDOS/HZK24S", 'C'}},
       [](FontSettings& s) { s.ucdos_name_head = "C:\\UCDOS\\HZK"; },
       {{'G', 11}, {'A', Y}, {'F', Y}}},
      {"Tianhui symbols from the symbol file name", {{"GBD24T", 'Q'}}, nullptr, {{'B', 10}}},
      {"Tianhui 32-dot Kai", {{"GBJD32K", 'Q'}}, nullptr, {{'R', 18}}},
      {"Tianhui DL symbols: a symbol name without 24T serves the 24 dots only",
       {{"TH/DL24SBL", 'C'}},
       [](FontSettings& s) { s.tianhui_symbol_file = "C:\\TH\\DL24SBL"; },
       {{'B', 10}, {'C', 0}, {'D', 0}, {'E', 0}}},
      {"WMDOS 24-dot FangSong holds symbols too",
       {{"GJ24F.DAT", 'Q'}},
       nullptr,
       {{'B', 31}, {'L', 31}}},
      {"WPS 6.0 24-dot library",
       {{"WPS6/CLIB24J.DOT", 'C'}},
       [](FontSettings& s) { s.wps6_dir = "C:\\WPS6"; },
       {{'B', 43}, {'G', 43}}},
      {"WPS full library, HZK16 wins A and F",
       {{"XSDOS.LPH", 'C', WPS_FULL_PLAIN_PARTS}, {"UCDOS/HZK16", 'C'}},
       nullptr,
       {{'A', 8}, {'F', 8}, {'B', 1}, {'D', 1}, {'G', 1}, {'J', 1}, {'N', 1}, {'S', 1}, {'X', 1}}},
      {"a WPS full library too short for its 24-dot part leaves its slots to the others",
       {{"XSDOS.LPH", 'C', WPS_FULL_PLAIN_PARTS - 1}, {"CLIB40J.YS", 'C'}, {"CLIBS.DOT", 'C'}},
       nullptr,
       {{'B', 4}, {'G', 4}, {'D', 3}, {'J', 3}, {'N', 3}, {'S', 3}, {'X', 3}, {'A', Y}, {'F', Y}}},
      {"a one-byte file of the WPS full library's name is no library",
       {{"XSDOS.LPH", 'C'}},
       nullptr,
       {{'B', 0}, {'D', 0}, {'G', 0}, {'J', 0}, {'N', 0}, {'S', 0}, {'X', 0}}},
      {"a library named '_' is never opened",
       {{"_", 'C'}, {"_HZK16F", 'C'}},
       [](FontSettings& s) {
         s.hzk16_file = "_";
         s.hzk16f_file = "_HZK16F";
       },
       {{'A', Y}, {'F', Y}}},
      {"a device is no font file",
       {},
       [](FontSettings& s) {
         s.hzk16_file = "NUL";
         s.hzk16f_file = "C:\\CON";
       },
       {{'A', Y}, {'F', Y}}},
      {"a directory is no font file", {{"UCDOS/HZK16/X", 'C'}}, nullptr, {{'A', Y}, {'F', Y}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qivo_test::TestMachine m;
    ServiceState state;
    m.add_programs([&](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [&](const ServiceState& s) { state = s; });
    });
    for (const LibraryFile& f : c.files) m.write_file(f.path, std::string(f.bytes, 'x'), f.drive);
    FontSettings settings;
    if (c.configure) c.configure(settings);
    m.write_file("QIVOFONT.CFG", font_test::config_text(settings), 'Q');
    ServiceState after_init;
    ASSERT_EQ(m.run([&](pc::Process& p) {
      FontClient client(p);
      if (!client.start()) return 1;
      client.call(fontproto::REQ_INIT);
      after_init = state;
      client.call(fontproto::REQ_CLOSE);
      return 0;
    }),
              0);
    for (auto [letter, value] : c.slots) {
      EXPECT_EQ(after_init.slot_library[font::slot_of_letter(letter)], value) << "slot " << letter;
    }
  }
}

TEST_F(FontServiceTest, FamilyFlagsOfTheOpenDotLibrary) {
  struct Case {
    const char* file;
    const char* head;
    bool layout_213;
    std::string_view family;  // of the driver record that found the library
  };
  const Case cases[] = {{"213/HZK24S", "C:\\213\\HZK", true, "ucdos"},
                        {"UCDOS/HZK24S", "C:\\UCDOS\\HZK", false, "ucdos"},
                        {"UCDOS/GBJD24S", "C:\\UCDOS\\HZK", false, "tianhui"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    qivo_test::TestMachine m;
    ServiceState state;
    m.add_programs([&](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [&](const ServiceState& s) { state = s; });
    });
    m.write_file(c.file, std::string(72 * 100, '\0'));
    FontSettings settings;
    settings.ucdos_name_head = c.head;
    settings.tianhui_name_head = "C:\\UCDOS\\GBJD";
    m.write_file("QIVOFONT.CFG", font_test::config_text(settings), 'Q');
    ServiceState after_glyph;
    m.run([&](pc::Process& p) {
      FontClient client(p);
      client.start();
      client.call(fontproto::REQ_INIT);
      client.request_glyph(SONG, 0, 24, 24);
      after_glyph = state;
      client.call(fontproto::REQ_CLOSE);
      return 0;
    });
    EXPECT_EQ(after_glyph.current_dot_library, 10);
    EXPECT_EQ(after_glyph.dot_file.layout_213, c.layout_213);
    ASSERT_NE(after_glyph.dot_file.driver, nullptr);
    EXPECT_EQ(after_glyph.dot_file.driver->family, c.family);
  }
  // A head of '_' is not opened: the Tianhui name is tried instead.
  {
    qivo_test::TestMachine m;
    ServiceState state;
    m.add_programs([&](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [&](const ServiceState& s) { state = s; });
    });
    m.write_file("_24S", "x", 'Q');
    m.write_file("GBJD24S", "x", 'Q');
    FontSettings settings;
    settings.ucdos_name_head = "_";
    m.write_file("QIVOFONT.CFG", font_test::config_text(settings), 'Q');
    m.run([&](pc::Process& p) {
      FontClient client(p);
      client.start();
      client.call(fontproto::REQ_INIT);
      client.request_glyph(SONG, 0, 24, 24);
      EXPECT_EQ(state.current_dot_library, 10);
      EXPECT_EQ(state.dot_file.driver ? state.dot_file.driver->family : "", "tianhui");
      client.call(fontproto::REQ_CLOSE);
      return 0;
    });
  }
  // WMDOS libraries are found by their own record.
  tm.write_file("GJ24S.DAT", std::string(72 * 100, '\0'), 'Q');
  ServiceState s = init_and_glyph(SONG, 0, 24, 24);
  EXPECT_EQ(s.current_dot_library, 29);
  ASSERT_NE(s.dot_file.driver, nullptr);
  EXPECT_EQ(s.dot_file.driver->family, "wmdos");
}

// Copies a library the build wrote into build/dos to the program directory.
void copy_built_library(qivo_test::TestMachine& tm, const char* name) {
  std::filesystem::path from = std::filesystem::path(QIVO_BINARY_DIR) / "dos" / name;
  // The library must have been built before the test runs. If it is not there, copy_file throws
  // and the test fails at this point, not later at some drawing.
  std::filesystem::copy_file(from, std::filesystem::path(tm.host_dir('Q')) / name,
                             std::filesystem::copy_options::overwrite_existing);
}

int ink_of(const std::vector<std::string>& rows) {
  int n = 0;
  for (const std::string& r : rows) n += static_cast<int>(std::count(r.begin(), r.end(), '#'));
  return n;
}

TEST_F(FontServiceTest, OutlineFontsTakeTheSizesAboveTheDotLibraries) {
  tm.write_file("UCDOS/HZK16", hzk16_with_corner());
  copy_built_library(tm, "HZKSLSTJ");
  copy_built_library(tm, "HZKSLT");
  with_client([&](FontClient& c, pc::Process& p) {
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(seen.first_outline, 1);
    std::array<uint8_t, 25> map{};
    map[24] = 24;
    EXPECT_EQ(seen.outline_map, map);
    EXPECT_EQ(seen.size_map[6], font::OUTLINE_SIZE);
    EXPECT_EQ(seen.saved_video_mode, font::NO_VIDEO_MODE);

    EXPECT_EQ(draw_song(c, p, 0, 16), corner_of_size(16));
    EXPECT_EQ(c.block().get(field::STATUS), 1);  // from init: no QIVOFONT.DAT

    // 24 x 24 takes the outline route (entry 99), and so does 60 x 60
    // (class 5): the Song vector glyph, not HZK16's corner.
    for (int size : {24, 60}) {
      std::vector<std::string> drawn = draw_song(c, p, 0, size);
      EXPECT_NE(drawn, corner_of_size(size)) << size;
      EXPECT_GT(ink_of(drawn), size * size / 8) << size;
    }
    // The symbols come from their own library: the blank full-width space
    // shows nothing, ※ shows its shape.
    c.request_glyph(0xA1A1, 0, 24, 24);
    EXPECT_EQ(seen.last_route.outline_typeface, 24);
    clear_bitmap(c, p);
    c.request_glyph(0xA1F9, 0, 24, 24);
    EXPECT_GT(ink_of(bitmap_rows(c, p, 24, 24)), 24 * 24 / 8);
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, OutlineProbeFindsTheFirstTypefaceAndNeedsTheSymbols) {
  // Without the symbol library no outline font is used at all.
  tm.write_file("HZKSLSTJ", "vector", 'Q');
  ServiceState s = init_only();
  // The probe did find Song, as the next line shows, but without the symbols it does not count.
  // The service therefore falls back to screen capture and saves mode 3.
  EXPECT_EQ(s.first_outline, 0);
  EXPECT_EQ(s.outline_map[0], font::OUTLINE_PRESENT);
  for (int t = 1; t < 25; ++t) EXPECT_EQ(s.outline_map[t], font::OUTLINE_ABSENT) << t;
  EXPECT_EQ(s.saved_video_mode, 3);  // no dot library either: screen capture

  ::unlink((tm.host_dir('Q') + "/HZKSLSTJ").c_str());
  // Song has been removed, which makes Kai the first typeface found. The second library gives
  // typeface 6 one of its own, and HZKSLT supplies the symbols that allow outlines to be used.
  tm.write_file("HZKSLKTJ", "vector", 'Q');
  tm.write_file("HZKSLXYJ", "vector", 'Q');
  tm.write_file("HZKSLT", "vector", 'Q');
  s = init_only();
  EXPECT_EQ(s.first_outline, 3);  // Kai, typeface 2
  // Only 6 has a library besides 2, so it keeps its own number and the other typefaces, 0 and 1
  // included, are sent to 2.
  for (int t = 0; t < 24; ++t) EXPECT_EQ(s.outline_map[t], t == 6 ? 6 : 2) << t;
  EXPECT_EQ(s.outline_map[24], 24);
}

TEST_F(FontServiceTest, CurveOrVectorFirstAsConfigured) {
  tm.write_file("UCDOS/HZKPSSTJ", "curve");
  tm.write_file("UCDOS/HZKPST", "curve");
  tm.write_file("HZKSLSTJ", "vector", 'Q');
  tm.write_file("HZKSLT", "vector", 'Q');
  FontSettings settings;
  settings.ucdos_curve_dir = "C:\\UCDOS";
  // The letters are counted from 0. Typeface 0 reads letter 2 of both strings, X and B, and the
  // symbols read letter 1, N and C. These letters differ, so mixing up the two positions would
  // fail the checks below.
  settings.curve_overlap = "NNXNNX";
  settings.curve_unit_size = "ACBBBB";
  // Both kinds of library are present in both passes, so the setting alone decides which is used.
  for (bool curve_first : {true, false}) {
    SCOPED_TRACE(curve_first ? "curve first" : "vector first");
    settings.curve_first = curve_first;
    write_config(settings);
    ServiceState s = init_only();
    EXPECT_EQ(s.first_outline, 1);
    char kind = curve_first ? font::OUTLINE_UCDOS_CURVE : font::OUTLINE_VECTOR;
    EXPECT_EQ(s.outline_kind[0], kind);
    EXPECT_EQ(s.outline_kind[24], kind);
    if (curve_first) {
      EXPECT_EQ(s.curve_style[0].unit_size, 168);  // letter 2: 'B'
      EXPECT_EQ(s.curve_style[0].overlap, 'X');
      EXPECT_EQ(s.curve_style[24].unit_size, 180);  // letter 1: 'C'
      EXPECT_EQ(s.curve_style[24].overlap, 'N');
    }
  }
}

TEST_F(FontServiceTest, ARepeatedInitForgetsTheCurveKindsOfTheFirst) {
  tm.write_file("UCDOS/HZKPSSTJ", "curve");
  tm.write_file("UCDOS/HZKPST", "curve");
  tm.write_file("HZKSLSTJ", "vector", 'Q');
  tm.write_file("HZKSLT", "vector", 'Q');
  FontSettings settings;
  settings.ucdos_curve_dir = "C:\\UCDOS";
  settings.curve_first = true;
  write_config(settings);
  ServiceState first, second;
  with_client([&](FontClient& c, pc::Process&) {
    c.call(fontproto::REQ_INIT);
    first = seen;
    // The configuration changes to vector first before the second init.
    settings.curve_first = false;
    write_config(settings);
    c.call(fontproto::REQ_INIT);
    second = seen;
    c.call(fontproto::REQ_CLOSE);
  });
  EXPECT_EQ(first.outline_kind[0], font::OUTLINE_UCDOS_CURVE);
  EXPECT_EQ(second.outline_kind[0], font::OUTLINE_VECTOR);
  EXPECT_EQ(second.outline_kind[24], font::OUTLINE_VECTOR);
}

// A WPS curve file with the King index: "King", then 6 768 three-byte
// entries from offset 48 whose first two bytes are rotated.
std::string king_file(const std::vector<uint16_t>& offsets) {
  std::string file = "King";
  // The entries start at byte 48 whatever precedes them. Only the offsets given are written, so
  // seven of them make a file of 48 + 21 = 69 bytes.
  file.resize(48, '\0');
  auto rotate_right3 = [](uint8_t b) { return static_cast<char>((b >> 3) | (b << 5)); };
  auto rotate_left3 = [](uint8_t b) { return static_cast<char>((b << 3) | (b >> 5)); };
  for (uint16_t v : offsets) {
    // The low byte is turned right by 3 bits and the high byte left by 3; a reader has to turn
    // each the other way. 40000 is 0x9C40, so 0x40 is stored as 0x08 and 0x9C as 0xE4, followed by
    // a zero byte.
    file += rotate_right3(static_cast<uint8_t>(v & 0xFF));
    file += rotate_left3(static_cast<uint8_t>(v >> 8));
    file += '\0';
  }
  return file;
}

TEST_F(FontServiceTest, WpsCurveFilesKingIndexAndTheNtLibrary) {
  FontSettings settings;
  settings.wps6_dir = "C:\\WPS6";
  write_config(settings);
  // Entries 3 and 5 wrap around.
  tm.write_file("WPS6/STDOT.PS", king_file({100, 40000, 65000, 200, 300, 10, 20}));
  tm.write_file("WPS6/ESDOT.PS", "symbols");  // no FHDOT.PS: the fallback name
  ServiceState s = init_and_glyph(SONG, 0, 24, 24);
  EXPECT_EQ(s.first_outline, 1);
  EXPECT_EQ(s.outline_kind[0], font::OUTLINE_WPS_CURVE);
  EXPECT_EQ(s.outline_kind[24], font::OUTLINE_WPS_CURVE);
  EXPECT_EQ(s.curve_style[0].unit_size, 168);
  EXPECT_EQ(s.curve_style[0].overlap, 'N');
  EXPECT_EQ(s.current_outline, 0);
  EXPECT_TRUE(s.outline_file.king);
  std::array<uint16_t, font::KING_WRAP_SLOTS> wraps{};
  wraps.fill(font::KING_WRAP_UNUSED);
  // Wraps are recorded as file positions of the entries, not as their numbers: 48 + 9 = 57 and 48
  // + 15 = 63. Slots beyond those found keep the unused mark.
  wraps[0] = 48 + 3 * 3;
  wraps[1] = 48 + 3 * 5;
  EXPECT_EQ(s.outline_file.king_wraps, wraps);

  // A short "King" file has no wraps to find.
  tm.write_file("WPS6/STDOT.PS", "King!");
  s = init_and_glyph(SONG, 0, 24, 24);
  EXPECT_TRUE(s.outline_file.king);
  EXPECT_EQ(s.outline_file.king_wraps[0], font::KING_WRAP_UNUSED);

  // Typefaces with WPS numbers below 5 fall back to the WPS NT library.
  ::unlink((tm.host_dir('C') + "/WPS6/STDOT.PS").c_str());
  tm.write_file("WPSNT/XSVI.DOT", "nt");
  s = init_and_glyph(SONG, 1, 60, 60);
  // One file serves all four typefaces, so each of them is marked as a curve font although none
  // has a file of its own. Typeface 7 keeps the vector kind, which shows that the fallback stops
  // there.
  for (int t : {0, 1, 2, 3}) EXPECT_EQ(s.outline_kind[t], font::OUTLINE_WPS_CURVE) << t;
  EXPECT_EQ(s.outline_kind[7], font::OUTLINE_VECTOR);  // WPS number 5: no fallback
  EXPECT_EQ(s.current_outline, 1);
  EXPECT_TRUE(s.outline_file.wps_nt);
  EXPECT_FALSE(s.outline_file.king);
}

TEST_F(FontServiceTest, VectorLibraryWithThreeByteIndex) {
  tm.write_file("UCDOS/VLJST.LIB", "vector");
  tm.write_file("UCDOS/VLSBL.LIB", "vector");
  FontSettings settings;
  // The name looked for is the head, then ST for Song, then the tail, giving C:\UCDOS\VLJST.LIB.
  // The symbols do not follow this pattern and are named in full.
  settings.vector_name_head = "C:\\UCDOS\\VLJ";
  settings.vector_tail_simplified = ".LIB";
  settings.vector_tail_traditional = ".LIB";
  settings.symbol_vector_file = "C:\\UCDOS\\VLSBL.LIB";
  write_config(settings);
  ServiceState s = init_and_glyph(SONG, 0, 24, 24);
  EXPECT_EQ(s.first_outline, 1);
  EXPECT_EQ(s.current_outline, 0);
  EXPECT_TRUE(s.outline_file.three_byte_index);
}

TEST_F(FontServiceTest, ConfigurationLinesReachTheService) {
  struct Case {
    std::string line24;
    bool legend;
  };
  // The line is kept as text and judged by use_flag_on(): "10" counts as on just like "1", and
  // only "0" here is off.
  for (const Case& c : {Case{"1", true}, Case{"10", true}, Case{"0", false}}) {
    FontSettings settings;
    settings.use_legend = c.line24;
    settings.curve_first = true;
    settings.vector_fill = 1;
    settings.curve_fill = font::FILL_AUTOMATIC;
    settings.cache_mode = 'X';
    write_config(settings);
    // Too short to hold this character, but enough to be found. It keeps the service from turning
    // to screen capture, so slot F can be checked for library 8.
    tm.write_file("UCDOS/HZK16", std::string(1000, '\0'));
    ServiceState s = init_only();
    EXPECT_EQ(font::use_flag_on(s.settings.use_legend), c.legend) << c.line24;
    EXPECT_TRUE(s.settings.curve_first);
    EXPECT_EQ(s.settings.vector_fill, 1);
    EXPECT_EQ(s.settings.curve_fill, font::FILL_AUTOMATIC);
    EXPECT_EQ(s.settings.cache_mode, 'X');
    // No Legend system answers: the dot-matrix libraries serve.
    EXPECT_FALSE(s.system_font.in_use());
    EXPECT_EQ(s.slot_library[font::slot_of_letter('F')], 8);
  }
}

TEST_F(FontServiceTest, StatusTellsWhetherQivofontDatWasFound) {
  for (bool present : {false, true}) {
    if (present) tm.write_file("QIVOFONT.DAT", std::string(100, '\0'), 'Q');
    with_client([&](FontClient& c, pc::Process& p) {
      auto open_handles = [&] {
        return std::count_if(p.handles().begin() + 5, p.handles().end(),
                             [](uint8_t h) { return h != pc::NO_HANDLE; });
      };
      c.block().set(field::STATUS, 7);
      c.call(fontproto::REQ_INIT);
      EXPECT_EQ(c.block().get(field::STATUS), present ? 0 : 1);
      // The file is open in the client's handle table until the close request.
      EXPECT_EQ(open_handles(), present ? 1 : 0);
      c.call(fontproto::REQ_CLOSE);
      EXPECT_EQ(open_handles(), 0);
    });
  }
}

// --- glyph requests ---

TEST_F(FontServiceTest, LargeRequestsAreLimitedTo560) {
  with_client(
      [&](FontClient& c, pc::Process&) {
        c.call(fontproto::REQ_INIT);
        c.request_glyph(SONG, 0, 600, 600);
        EXPECT_EQ(c.block().get(field::WIDTH), 560);
        EXPECT_EQ(c.block().get(field::HEIGHT), 560);
        c.block().set(field::FLAGS, 0x1000);  // as given
        c.request_glyph(SONG, 0, 600, 600);
        EXPECT_EQ(c.block().get(field::WIDTH), 600);
        EXPECT_EQ(c.block().get(field::HEIGHT), 600);
        c.block().set(field::FLAGS, 0);
        c.block().set(field::OUT_ROWS, 40);
        c.request_glyph(SONG, 0, 48, 48);
        EXPECT_EQ(c.block().get(field::HEIGHT), 37);
        c.call(fontproto::REQ_CLOSE);
      },
      610);
}

TEST_F(FontServiceTest, GlyphRequestClearsTheWordsItOwns) {
  tm.write_file("UCDOS/HZK16", std::string(267616, '\0'));
  with_client([&](FontClient& c, pc::Process&) {
    c.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = c.block();
    const uint16_t kept[] = {field::CLIENT_WORD_18, field::THICKNESS, 0x1E, 0x20, 0x22,
                             field::CACHE_REPORT};
    const uint16_t cleared[] = {field::HOLLOW, field::SERVICE_WORD_24, field::STYLE, field::SHIFT_X,
                                field::SHIFT_Y};
    for (uint16_t f : kept) b.set(f, static_cast<uint16_t>(0x100 + f));
    for (uint16_t f : cleared) b.set(f, static_cast<uint16_t>(0x100 + f));
    c.request_glyph(SONG, 0, 16, 16);
    ASSERT_EQ(seen.last_route.kind, RouteKind::dot_matrix);
    for (uint16_t f : kept) EXPECT_EQ(b.get(f), 0x100 + f) << std::hex << f;
    for (uint16_t f : cleared) EXPECT_EQ(b.get(f), 0) << std::hex << f;
    EXPECT_EQ(b.get(field::DRAW_KEY), 0);
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, SpecialRowAdGoesToTheOutlinesAndFails) {
  with_client([&](FontClient& c, pc::Process&) {
    c.call(fontproto::REQ_INIT);
    c.block().set(field::STATUS, 0);
    c.request_glyph(0xADA1, 0, 16, 16);
    EXPECT_EQ(seen.last_route.kind, RouteKind::outline);
    EXPECT_EQ(seen.last_route.outline_typeface, 24);
    EXPECT_EQ(c.block().get(field::STATUS), 1);  // no outline glyph could be read
    c.request_glyph(0xADF9, 0, 16, 16);          // past the special part: a symbol slot
    EXPECT_EQ(seen.last_route.kind, RouteKind::dot_matrix);
    c.request_glyph(0x0041, 0, 16, 16);
    EXPECT_EQ(seen.last_route.kind, RouteKind::single_byte);
    c.request_glyph(0xFFFF, 0, 16, 16);
    EXPECT_EQ(seen.last_route.kind, RouteKind::string_mode);
    c.call(fontproto::REQ_CLOSE);
  });
}

TEST_F(FontServiceTest, UnknownRequestsAndEarlyGlyphsChangeNothing) {
  with_client([&](FontClient& c, pc::Process& p) {
    pc::FarPtr at = c.block().address();
    // Before the init request a glyph request is refused.
    c.call(fontproto::REQ_BANNER);  // puts the caller's stack into the block
    c.block().set(field::WIDTH, 600);
    c.block().set(field::DRAW_KEY, fontproto::DRAW_KEY_VALUE);
    c.block().set(field::CHAR_CODE, SONG);
    c.block().set(field::REQUEST, fontproto::REQ_GLYPH);
    Bytes before = block_bytes(p.machine(), at);
    c.call(fontproto::REQ_GLYPH);
    EXPECT_EQ(block_bytes(p.machine(), at), before);

    c.call(fontproto::REQ_INIT);
    for (int code : {0, 7, 9, 17, 19, 50, 67, 69, 87}) {
      c.block().set(field::REQUEST, static_cast<uint16_t>(code));
      before = block_bytes(p.machine(), at);
      c.call(static_cast<uint16_t>(code));
      EXPECT_EQ(block_bytes(p.machine(), at), before) << "request " << code;
    }
    c.call(fontproto::REQ_CLOSE);
  });
}

// --- close request ---

TEST_F(FontServiceTest, CloseGivesEverythingBackAndEndsTheService) {
  tm.write_file("QIVOFONT.DAT", "dat", 'Q');
  tm.write_file("UCDOS/HZK16", std::string(267616, '\0'));
  with_client([&](FontClient& c, pc::Process& p) {
    pc::Machine& m = p.machine();
    // The client's own handles beyond the standard five: the service's files.
    auto open_files = [&p] {
      return std::count_if(p.handles().begin() + 5, p.handles().end(),
                           [](uint8_t h) { return h != pc::NO_HANDLE; });
    };
    c.call(fontproto::REQ_INIT);
    c.request_glyph(SONG, 0, 16, 16);
    EXPECT_EQ(open_files(), 2);  // QIVOFONT.DAT and HZK16
    pc::FarPtr entry = c.block().entry();
    c.call(fontproto::REQ_CLOSE);
    EXPECT_FALSE(m.has_routine(entry));
    EXPECT_EQ(open_files(), 0);
    // A call after the close reaches nothing.
    Bytes before = block_bytes(m, c.block().address());
    c.call(fontproto::REQ_INIT);
    before[0] = static_cast<uint8_t>(fontproto::REQ_INIT);
    EXPECT_EQ(block_bytes(m, c.block().address()), before);
  });
}

TEST_F(FontServiceTest, ServiceImageIsFreedOnClose) {
  int code = tm.run([&](pc::Process& p) {
    pc::Machine& m = p.machine();
    FontClient client(p);
    uint16_t free_with_client = m.dos_memory().largest_free();
    if (!client.start()) return 1;
    if (m.dos_memory().largest_free() >= free_with_client) return 2;  // image resident
    client.call(fontproto::REQ_INIT);
    client.call(fontproto::REQ_CLOSE);
    return m.dos_memory().largest_free() == free_with_client ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
