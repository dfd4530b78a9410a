// The glyph cache in a machine: on each memory kind and with none, the
// modes of QIVOFONT.CFG, what is and is not cached, and a cache kept in a
// host file from one run to the next, also when that file was damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "font/detail/glyph_cache.h"
#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/bios/bios.h"
#include "pc/machine/machine.h"
#include "pc/xmem/xmem.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;
using font::CacheLookup;
using font::RouteKind;
using font::ServiceState;
using fontclient::FontClient;

constexpr uint16_t A = 0xB0A1;     // 啊
constexpr uint16_t YONG = 0xD3C0;  // 永
// 32 bytes are 256 pixels, so the bitmap has room for the largest glyph requested below, 249 x
// 249.
constexpr uint16_t ROW_BYTES = 32;
constexpr uint16_t ROWS = 256;

// A file that cannot be opened gives an empty string, which is how SetUp notices that the
// libraries were not built.
std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Glyph {
  uint16_t code = A;
  int size = 24;
  uint16_t mirror = 0;
  uint16_t shift_x = 0;
  uint16_t typeface = 0;
  uint16_t cache_report = 0;  // the reserved word before the request
};

// What one glyph request gave.
struct Drawn {
  std::vector<uint8_t> bitmap;
  RouteKind route = RouteKind::none;
  CacheLookup cache = CacheLookup::not_cacheable;
  uint16_t smooth = 0;
  uint16_t cache_report = 0;  // after it
};

// Copies of the service state around one run, with a Drawn per request in request order. The tests
// address glyphs by that index.
struct Session {
  ServiceState after_init;
  std::vector<Drawn> glyphs;
  ServiceState after_close;
};

class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
    tm = std::make_unique<qivo_test::TestMachine>();
    prepare(*tm);
  }

  void prepare(qivo_test::TestMachine& m) {
    m.add_programs([this](pc::ProgramRegistry& r) {
      // Overwrites `seen` with the reported state, so run has to copy what it wants before it
      // makes the next request.
      font::register_qivofont(r, [this](const ServiceState& s) { seen = s; });
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "HZK24S", "HZK48S", "HZK24T", "HZK48T"})
      m.write_file(n, built(n), 'Q');
    font::FontSettings s;
    s.hzk16_file = "Q:\\HZK16";
    s.hzk16f_file = "_";
    s.ucdos_name_head = "Q:\\HZK";
    // No file named "_" is put on the machine, which leaves HZK16 and the Q:\HZK family as the
    // Chinese libraries. That keeps the expected routes and bitmaps predictable.
    for (std::string* name :
         {&s.wps_compressed_file, &s.wps_nt_file, &s.clib40_file, &s.song24_file,
          &s.fangsong24_file, &s.kai24_file, &s.hei24_file, &s.wmdos_name_head,
          &s.tianhui_name_head, &s.tianhui_symbol_file, &s.vector_name_head, &s.symbol_vector_file})
      *name = "_";
    // The mode goes into the file here, so a test that changes it must do so before calling
    // prepare.
    s.cache_mode = mode;
    m.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  }

  Session run(qivo_test::TestMachine& m, const std::vector<Glyph>& glyphs,
              uint16_t init = fontproto::REQ_INIT) {
    Session r;
    int code = m.run([&](pc::Process& p) {
      FontClient c(p, ROW_BYTES, ROWS);
      if (!c.start()) return 1;
      c.call(init);
      if (c.block().get(field::STATUS) != 0) return 2;
      r.after_init = seen;
      for (const Glyph& g : glyphs) {
        p.machine().memory().fill(c.bitmap(), 0, ROW_BYTES * ROWS);
        fontproto::FontRequestBlock b = c.block();
        b.set(field::MIRROR, g.mirror);
        b.set(field::SHIFT_X, g.shift_x);
        b.set(field::SMOOTH, 0);
        b.set(field::CACHE_REPORT, g.cache_report);
        c.request_glyph(g.code, g.typeface, static_cast<uint16_t>(g.size),
                        static_cast<uint16_t>(g.size));
        Drawn d;
        d.bitmap.resize(ROW_BYTES * ROWS);
        p.machine().memory().read(c.bitmap(), d.bitmap);
        d.route = seen.last_route.kind;
        d.cache = seen.last_cache_result.kind;
        d.smooth = b.get(field::SMOOTH);
        d.cache_report = b.get(field::CACHE_REPORT);
        r.glyphs.push_back(d);
      }
      c.call(fontproto::REQ_CLOSE);
      r.after_close = seen;
      return 0;
    });
    EXPECT_EQ(code, 0) << "the service did not start or had no QIVOFONT.DAT";
    return r;
  }

  Session run(const std::vector<Glyph>& glyphs, uint16_t init = fontproto::REQ_INIT) {
    return run(*tm, glyphs, init);
  }

  char mode = 'A';
  std::unique_ptr<qivo_test::TestMachine> tm;
  ServiceState seen;
};

// Guards the comparisons of bitmaps, which two blank ones would also pass.
bool any_ink(const Drawn& d) {
  return std::any_of(d.bitmap.begin(), d.bitmap.end(), [](uint8_t b) { return b != 0; });
}

TEST(CacheGeometry, SlotSizeRecordLengthAndCheckByte) {
  EXPECT_EQ(font::cache_slot_size(13000), 7886u);
  EXPECT_EQ(font::cache_slot_size(40), 0u);
  // A row 248 pixels wide takes 31 bytes, so the record is 31 * 249 + 9 = 7728 bytes and fits a
  // slot of 7886. At 249 pixels a row needs a 32nd byte, and 249 such rows are already 7968 bytes.
  EXPECT_EQ(font::cache_record_length(248, 248), 31u * 249 + 8 + 1);
  EXPECT_LE(font::cache_record_length(248, 248), 7886u);
  EXPECT_GT(font::cache_record_length(249, 249), 7886u);
  const uint8_t empty[8] = {};
  EXPECT_EQ(font::cache_check_byte(0, empty), 36);
  // The sum is kept to one byte: 250 + 36 = 286 becomes 30.
  EXPECT_EQ(font::cache_check_byte(250, empty), (250 + 36) % 256);
}

// The second request of a glyph comes from the cache and is the same.
TEST_F(GlyphCacheTest, EachMemoryKindServesTheSecondRequest) {
  struct Case {
    const char* variable;
    const char* size;
    int type;
  };
  // The last case has extended memory too, but gets no cache from it. The glyphs must still be
  // drawn.
  for (const Case& c :
       {Case{"QIVO_EMS", "16M", font::CACHE_EMS}, Case{"QIVO_XMS", "16M", font::CACHE_XMS},
        Case{"QIVO_EXTENDED", "15M", font::CACHE_EXTENDED},
        Case{"QIVO_EXTENDED", "1M", font::CACHE_NONE}}) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.size);
    qivo_test::TestMachine m;
    prepare(m);
    m.set_variable(c.variable, c.size);
    // Two pairs: requests 0 and 2 store, 1 and 3 should hit. The pairs differ in both character
    // and size.
    Session r = run(m, {Glyph{A, 48}, Glyph{A, 48}, Glyph{YONG, 64}, Glyph{YONG, 64}});
    ASSERT_EQ(r.glyphs.size(), 4u);
    EXPECT_EQ(r.after_init.cache.type, c.type);
    EXPECT_TRUE(any_ink(r.glyphs[0]));
    // With no cache the repeated request goes back to the library, and the checks on hits below do
    // not apply.
    if (c.type == font::CACHE_NONE) {
      EXPECT_EQ(r.glyphs[1].cache, CacheLookup::not_cacheable);
      EXPECT_EQ(r.glyphs[1].route, RouteKind::dot_matrix);
      continue;
    }
    // EMS comes in pages of 16 KB: 813 of them.
    EXPECT_EQ(r.after_init.cache.size_kb, c.type == font::CACHE_EMS ? 13008u : 13000u);
    EXPECT_EQ(r.glyphs[0].cache, CacheLookup::store_slot);
    EXPECT_EQ(r.glyphs[1].route, RouteKind::cache_hit);
    EXPECT_EQ(r.glyphs[1].bitmap, r.glyphs[0].bitmap);
    EXPECT_EQ(r.glyphs[3].route, RouteKind::cache_hit);
    EXPECT_EQ(r.glyphs[3].bitmap, r.glyphs[2].bitmap);
    // Shows that the hits tell the two entries apart and do not return one stored glyph for both.
    EXPECT_NE(r.glyphs[2].bitmap, r.glyphs[0].bitmap);
    EXPECT_EQ(r.after_close.cache.type, font::CACHE_NONE);
    // Given back on close.
    if (c.type == font::CACHE_XMS) {
      // 16M is 16384 KB, so the whole amount is free again; for EMS the same size is 1024 pages of
      // 16 KB.
      EXPECT_EQ(m.bios().xms()->free_kb(), 16384u);
    }
    if (c.type == font::CACHE_EMS) {
      EXPECT_EQ(m.bios().ems()->free_pages(), 1024u);
    }
  }
}

// A client that asks learns where each glyph came from; one that does not
// finds the reserved word as it left it.
TEST_F(GlyphCacheTest, TheOutcomeIsReportedToAClientThatAsks) {
  constexpr uint16_t ASK = fontproto::CACHE_REPORT_ASK;
  tm->set_variable("QIVO_XMS", "16M");
  Session r = run({Glyph{A, 48, 0, 0, 0, ASK}, Glyph{A, 48, 0, 0, 0, ASK},
                   Glyph{A, 48, 0, 3, 0, ASK}, Glyph{A, 48, 0, 0, 0, 0x1234}});
  ASSERT_EQ(r.glyphs.size(), 4u);
  EXPECT_EQ(r.glyphs[0].cache_report, fontproto::CACHE_REPORT_DRAWN);
  EXPECT_EQ(r.glyphs[1].cache_report, fontproto::CACHE_REPORT_HIT);
  EXPECT_EQ(r.glyphs[2].cache_report, fontproto::CACHE_REPORT_NOT_CACHED);  // shifted
  EXPECT_EQ(r.glyphs[3].route, RouteKind::cache_hit);
  EXPECT_EQ(r.glyphs[3].cache_report, 0x1234);
}

TEST_F(GlyphCacheTest, TheModeChoosesTheMemory) {
  struct Case {
    char mode;
    bool xms, ems, extended;
    int type;
  };
  // E and X take their own kind or nothing, even when another kind is present. A accepts extended
  // memory when it is alone but prefers XMS to it, while B with extended memory alone goes without
  // a cache.
  const Case cases[] = {
      {'N', true, true, true, font::CACHE_NONE},       {'E', true, true, true, font::CACHE_EMS},
      {'X', true, true, true, font::CACHE_XMS},        {'B', false, false, true, font::CACHE_NONE},
      {'A', false, false, true, font::CACHE_EXTENDED}, {'A', true, false, true, font::CACHE_XMS},
      {'E', true, false, true, font::CACHE_NONE},      {'X', false, true, false, font::CACHE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    qivo_test::TestMachine m;
    mode = c.mode;
    prepare(m);
    if (c.xms) m.set_variable("QIVO_XMS", "8M");
    if (c.ems) m.set_variable("QIVO_EMS", "4M");
    if (c.extended) m.set_variable("QIVO_EXTENDED", "15M");
    int multiplex_calls = 0;
    int ems_calls = 0;
    // Counts the attempts to find a memory manager: interrupt 2Fh with AH = 43h is the XMS check,
    // 67h is EMS. Both hooks pass the call on, so detection works as it would without them.
    m.machine().hook_interrupt(0x2F, [&](pc::Regs& r, const pc::InterruptChain&) {
      if (r.ah() == 0x43) ++multiplex_calls;
      return pc::HookResult::pass_on;
    });
    m.machine().hook_interrupt(0x67, [&](pc::Regs&, const pc::InterruptChain&) {
      ++ems_calls;
      return pc::HookResult::pass_on;
    });
    Session r = run(m, {Glyph{}});
    EXPECT_EQ(r.after_init.cache.type, c.type);
    // Mode N must not even ask for the managers; ending up without a cache would not prove that.
    if (c.mode == 'N') {
      EXPECT_EQ(multiplex_calls, 0);
      EXPECT_EQ(ems_calls, 0);
    }
  }
}

TEST_F(GlyphCacheTest, TheLargerOfEmsAndXmsIsTakenAndTheOtherLeftFree) {
  struct Case {
    const char* xms;
    const char* ems;
    int type;
    uint32_t kb;
  };
  // Both sizes lie below the 13000 KB a cache takes at most here, so the cache gets the whole of
  // the larger one: 4M is 4096 KB, 6M is 6144 KB.
  for (const Case& c :
       {Case{"2M", "4M", font::CACHE_EMS, 4096}, Case{"6M", "4M", font::CACHE_XMS, 6144}}) {
    qivo_test::TestMachine m;
    prepare(m);
    m.set_variable("QIVO_XMS", c.xms);
    m.set_variable("QIVO_EMS", c.ems);
    Session r = run(m, {Glyph{}, Glyph{}});
    EXPECT_EQ(r.after_init.cache.type, c.type);
    EXPECT_EQ(r.after_init.cache.size_kb, c.kb);
    EXPECT_EQ(r.glyphs[1].route, RouteKind::cache_hit);
    // 4M of EMS is 256 pages. All of them must be free, so comparing the two kinds may not leave
    // pages allocated in the one not chosen.
    if (c.type == font::CACHE_XMS) {
      EXPECT_EQ(m.bios().ems()->free_pages(), 256u);
    }
  }
}

TEST_F(GlyphCacheTest, LessThan500KbIsGivenBack) {
  // One KB below the limit. The free size at the end shows that memory taken to try it was
  // returned.
  tm->set_variable("QIVO_XMS", "499K");
  Session r = run({Glyph{}});
  EXPECT_EQ(r.after_init.cache.type, font::CACHE_NONE);
  EXPECT_EQ(tm->bios().xms()->free_kb(), 499u);
}

TEST_F(GlyphCacheTest, With13000KbA248GlyphIsCachedAnd249IsNot) {
  tm->set_variable("QIVO_XMS", "16M");
  // The service must apply the limit of the slot size: 248 is stored and then hit, while 249 is
  // drawn from the library both times.
  Session r = run({Glyph{A, 248}, Glyph{A, 248}, Glyph{A, 249}, Glyph{A, 249}});
  EXPECT_EQ(r.after_init.cache.slot_size, 7886u);
  EXPECT_EQ(r.glyphs[0].cache, CacheLookup::store_slot);
  EXPECT_EQ(r.glyphs[1].route, RouteKind::cache_hit);
  EXPECT_EQ(r.glyphs[1].bitmap, r.glyphs[0].bitmap);
  EXPECT_EQ(r.glyphs[2].cache, CacheLookup::not_cacheable);
  EXPECT_EQ(r.glyphs[3].route, RouteKind::dot_matrix);
}

TEST_F(GlyphCacheTest, KeysShiftsAndTheSmoothWord) {
  tm->set_variable("QIVO_EMS", "16M");
  // Requests 0 to 2 tell mirror 1 from mirror 2, 3 and 4 compare mirror 0 with mirror 4, and 5 and
  // 6 repeat a shifted glyph.
  Session r = run({Glyph{A, 40, 1}, Glyph{A, 40, 2}, Glyph{A, 40, 1}, Glyph{A, 40, 0},
                   Glyph{A, 40, 4}, Glyph{A, 40, 0, 3}, Glyph{A, 40, 0, 3}});
  EXPECT_EQ(r.glyphs[1].cache, CacheLookup::store_slot);  // mirror 2 is not mirror 1
  EXPECT_NE(r.glyphs[1].bitmap, r.glyphs[0].bitmap);
  EXPECT_EQ(r.glyphs[2].route, RouteKind::cache_hit);
  EXPECT_EQ(r.glyphs[4].route, RouteKind::cache_hit);  // mirror 4 is mirror 0 to the key
  EXPECT_EQ(r.glyphs[0].smooth, 1);
  // The same character, size and mirror is in the cache by now, stored by request 3, so it is the
  // shift that keeps these two out of it.
  EXPECT_EQ(r.glyphs[5].cache, CacheLookup::not_cacheable);
  EXPECT_EQ(r.glyphs[6].cache, CacheLookup::not_cacheable);
  // A shifted glyph leaves the word at the 0 that run wrote, unlike request 0, which came back
  // with 1.
  EXPECT_EQ(r.glyphs[6].smooth, 0);
}

TEST_F(GlyphCacheTest, TheLongestUnusedEntryMakesRoomAndAHitKeepsOneYoung) {
  tm->set_variable("QIVO_XMS", "16M");
  // 1 680 characters fill the cache; the first is asked for again on the
  // way, so the second is the one the next new character replaces.
  std::vector<Glyph> glyphs;
  // Numbers the characters through the GB 2312 rows of 94: k = 0 is B0A1, k = 94 is B1A1 and k =
  // 1680 is C1F3, since 1680 = 17 * 94 + 82.
  auto code_of = [](int k) {
    return static_cast<uint16_t>((0xB0 + k / 94) << 8 | (0xA1 + k % 94));
  };
  for (int k = 0; k < font::CACHE_ENTRIES; ++k) {
    glyphs.push_back(Glyph{code_of(k), 16});
    // Becomes request 101, after k = 0 to 100. It makes entry 0 younger than entry 1.
    if (k == 100) glyphs.push_back(Glyph{code_of(0), 16});
  }
  glyphs.push_back(Glyph{code_of(font::CACHE_ENTRIES), 16});  // a new one: evicts code 1
  glyphs.push_back(Glyph{code_of(0), 16});
  glyphs.push_back(Glyph{code_of(2), 16});
  // Code 1 has to come last. It is a miss, and storing it pushes out the longest unused entry,
  // which would be code 2 if that had not just been asked for.
  glyphs.push_back(Glyph{code_of(1), 16});
  Session r = run(glyphs);
  std::size_t n = r.glyphs.size();
  EXPECT_EQ(r.glyphs[101].route, RouteKind::cache_hit);  // code 0 again, after k = 100
  // Counted from the end, the last three requests are codes 0, 2 and 1: two that stayed and the
  // one replaced.
  EXPECT_EQ(r.glyphs[n - 3].route, RouteKind::cache_hit);
  EXPECT_EQ(r.glyphs[n - 2].route, RouteKind::cache_hit);
  EXPECT_EQ(r.glyphs[n - 1].route, RouteKind::dot_matrix);
}

// --- BIOS extended memory kept in a host file ---

class KeptCacheTest : public GlyphCacheTest {
 protected:
  // 15 MB: the cache is the top 13 000 KB of the 15 080 usable above 280.
  static constexpr std::size_t CACHE_START = (15080 - 13000) * 1024;

  // Lies in the directory of `files`, which outlives the machines that run_kept makes.
  std::string file() const { return files.host_dir('C') + "/XMEM.RAM"; }

  Session run_kept(const std::vector<Glyph>& glyphs, uint16_t init = fontproto::REQ_INIT) {
    qivo_test::TestMachine m;
    prepare(m);
    m.set_variable("QIVO_EXTENDED", "15M");
    m.set_variable("QIVO_EXTENDED_FILE", file());
    return run(m, glyphs, init);
  }

  std::string read_memory() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_memory(const std::string& bytes) const {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  qivo_test::TestMachine files;  // only for its directory
  const std::vector<Glyph> two = {Glyph{A, 48}, Glyph{YONG, 64}};
};

TEST_F(KeptCacheTest, ASecondRunFindsTheGlyphsOfTheFirst) {
  Session first = run_kept(two);
  Session second = run_kept(two);
  for (std::size_t i = 0; i < two.size(); ++i) {
    EXPECT_EQ(first.glyphs[i].cache, CacheLookup::store_slot) << i;
    EXPECT_EQ(second.glyphs[i].route, RouteKind::cache_hit) << i;
    EXPECT_EQ(second.glyphs[i].bitmap, first.glyphs[i].bitmap) << i;
  }
  // Request 89 empties it.
  Session third = run_kept(two, fontproto::REQ_INIT_RESET);
  EXPECT_EQ(third.glyphs[0].route, RouteKind::dot_matrix);
  EXPECT_EQ(third.glyphs[0].bitmap, first.glyphs[0].bitmap);
}

// Damages a good memory image in one way at a time, lets a new machine load it, and expects the
// service to notice, draw the glyph from its library again and store it afresh.
TEST_F(KeptCacheTest, ADamagedCacheIsNeverUsed) {
  Session first = run_kept(two);
  const std::string good = read_memory();
  const uint32_t slot_size = first.after_init.cache.slot_size;
  // Makes the direct indexing below valid: the cache ends at 15080 KB, inside the 15360 KB of the
  // file.
  ASSERT_EQ(good.size(), 15u * 1024 * 1024);

  // Where the two glyphs went: entries whose key holds their codes.
  auto slot_of = [&](uint16_t code) {
    for (int j = 0; j < font::CACHE_ENTRIES; ++j) {
      // Directory entries are 12 bytes, and the key starts with the character code, low byte
      // first: B0A1 is found as A1, B0. The entry's index is also the number of the slot that
      // holds its record.
      std::size_t at = CACHE_START + static_cast<std::size_t>(j) * 12;
      if (static_cast<uint8_t>(good[at]) == (code & 0xFF) &&
          static_cast<uint8_t>(good[at + 1]) == code >> 8)
        return j;
    }
    return -1;
  };
  const int slot = slot_of(A);
  ASSERT_GE(slot, 0);

  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  // A fixed seed gives the same random bytes in each run of the test, so a failure can be
  // repeated.
  std::mt19937 random(16);
  const Damage damages[] = {
      {"random bytes over the cache",
       [&](std::string& b) {
         for (std::size_t i = CACHE_START; i < b.size(); ++i) b[i] = static_cast<char>(random());
       }},
      {"a check byte that lies",
       [&](std::string& b) { b[CACHE_START + static_cast<std::size_t>(slot) * 12 + 9] ^= 0x01; }},
      {"a key that no longer matches its check byte",
       [&](std::string& b) { b[CACHE_START + static_cast<std::size_t>(slot) * 12 + 2] ^= 0x01; }},
      {"a record row changed",
       [&](std::string& b) {
         // The records follow the directory, slot_size bytes apart.
         std::size_t record =
             CACHE_START + font::CACHE_DIRECTORY_BYTES + static_cast<std::size_t>(slot) * slot_size;
         // A row of 48 pixels is 6 bytes, so this is byte 128 of the record, past its 8 leading
         // bytes. The directory entry stays intact, so the change has to be found in the record
         // itself.
         b[record + 8 + 6 * 20] ^= 0x10;  // a row byte of the 48 x 48 glyph
       }},
      {"a record that holds another key",
       [&](std::string& b) {
         std::size_t record =
             CACHE_START + font::CACHE_DIRECTORY_BYTES + static_cast<std::size_t>(slot) * slot_size;
         // The directory entry still matches the request here; just the key repeated at the start
         // of the record disagrees.
         b[record] ^= 0x01;
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Starts from the good image again, so one kind of damage does not hide behind another.
    std::string damaged = good;
    d.apply(damaged);
    write_memory(damaged);
    Session again = run_kept({Glyph{A, 48}, Glyph{A, 48}});
    // A hit here would mean that the damaged entry was believed.
    EXPECT_EQ(again.glyphs[0].route, RouteKind::dot_matrix);
    EXPECT_EQ(again.glyphs[0].bitmap, first.glyphs[0].bitmap);
    // Produced again and stored: the next request is a good hit.
    EXPECT_EQ(again.glyphs[1].route, RouteKind::cache_hit);
    EXPECT_EQ(again.glyphs[1].bitmap, first.glyphs[0].bitmap);
  }
}

// A 24 x 24 glyph has rows of three bytes: the check covers the last one
// too, and two flips of one bit in one column of two rows do not cancel.
TEST_F(KeptCacheTest, EveryByteOfARecordIsChecked) {
  Session first = run_kept({Glyph{A, 24}});
  const std::string good = read_memory();
  const uint32_t slot_size = first.after_init.cache.slot_size;
  int slot = -1;
  for (int j = 0; j < font::CACHE_ENTRIES && slot < 0; ++j) {
    std::size_t at = CACHE_START + static_cast<std::size_t>(j) * 12;
    if (static_cast<uint8_t>(good[at]) == (A & 0xFF) &&
        static_cast<uint8_t>(good[at + 1]) == A >> 8)
      slot = j;
  }
  ASSERT_GE(slot, 0);
  std::size_t rows =
      CACHE_START + font::CACHE_DIRECTORY_BYTES + static_cast<std::size_t>(slot) * slot_size + 8;
  constexpr std::size_t ROW = 3;
  struct Damage {
    const char* what;
    std::vector<std::size_t> bytes;  // each XORed with 0x04
  };
  const Damage damages[] = {
      {"the last byte of a row", {rows + 10 * ROW + 2}},
      {"one bit in the first column of two rows", {rows + 5 * ROW, rows + 6 * ROW}},
      {"one bit in the last column of two rows", {rows + 7 * ROW + 2, rows + 9 * ROW + 2}},
      {"one bit of a row and the same bit of the check row",
       {rows + 4 * ROW + 1, rows + 24 * ROW + 1}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string damaged = good;
    for (std::size_t at : d.bytes) damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    write_memory(damaged);
    Session again = run_kept({Glyph{A, 24}, Glyph{A, 24}});
    EXPECT_EQ(again.glyphs[0].route, RouteKind::dot_matrix);
    EXPECT_EQ(again.glyphs[0].bitmap, first.glyphs[0].bitmap);
    EXPECT_EQ(again.glyphs[1].route, RouteKind::cache_hit);
  }
}

// The host file still holds an entry for this character and size, drawn with the 48-dot library. A
// service without that library must draw its own glyph.
TEST_F(KeptCacheTest, AnotherConfigurationDoesNotTakeTheCacheForItsOwn) {
  Session first = run_kept(two);
  ASSERT_EQ(first.glyphs[0].cache, CacheLookup::store_slot);
  // Without the 48-dot library the 48 x 48 glyph is drawn from 24 dots.
  qivo_test::TestMachine m;
  // Does by hand what run_kept does, because the library has to be removed between prepare, which
  // writes it, and run.
  prepare(m);
  m.set_variable("QIVO_EXTENDED", "15M");
  m.set_variable("QIVO_EXTENDED_FILE", file());
  m.write_file("HZK48S", "", 'Q');
  std::remove((m.host_dir('Q') + "/HZK48S").c_str());
  Session second = run(m, {Glyph{A, 48}});
  EXPECT_EQ(second.glyphs[0].route, RouteKind::dot_matrix);
  // The glyph enlarged from 24 dots differs from the 48-dot one, so equal bitmaps would reveal
  // that the old entry was served.
  EXPECT_NE(second.glyphs[0].bitmap, first.glyphs[0].bitmap);
}

}  // namespace
