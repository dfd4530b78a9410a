// The machine's time comes from the host only through its clocks: the date
// and time at boot, the file time stamps, the running clock and its rests.
#include <gtest/gtest.h>

#include <optional>

#include "pc/dos/dos.h"
#include "pc/host/host_clocks.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

// A host whose clocks say what the test tells them.
class FixedClocks : public pc::HostClocks {
 public:
  pc::HostLocalTime now{2001, 9, 8, 7, 6, 5};
  pc::HostLocalTime file_local{1999, 12, 31, 23, 59, 58};
  std::optional<pc::HostLocalTime> asked_for;
  int64_t stamp = 1'234'567;
  uint64_t monotonic = 10'000;
  uint64_t slept = 0;

  pc::HostLocalTime local_now() override { return now; }
  pc::HostLocalTime local_time_of(int64_t) override { return file_local; }
  int64_t seconds_of_local(const pc::HostLocalTime& local) override {
    asked_for = local;
    return stamp;
  }
  uint64_t monotonic_ms() override { return monotonic; }
  void sleep_ms(uint64_t ms) override {
    slept += ms;
    monotonic += ms;
  }
};

Options host_time_options(const std::shared_ptr<FixedClocks>& clocks) {
  Options o;
  o.date.clear();
  o.time.clear();
  o.host_clocks = clocks;
  return o;
}

TEST(HostClocks, TheMachineBootsWithTheHostsLocalDateAndTime) {
  auto clocks = std::make_shared<FixedClocks>();
  TestMachine tm(host_time_options(clocks));
  pc::Dos& dos = tm.machine().dos();
  EXPECT_EQ(dos.date().year, 2001);
  EXPECT_EQ(dos.date().month, 9);
  EXPECT_EQ(dos.date().day, 8);
  EXPECT_EQ(dos.time().hour, 7);
  EXPECT_EQ(dos.time().minute, 6);
  EXPECT_EQ(dos.time().second, 5);
  EXPECT_EQ(dos.weekday(), 6);  // a Saturday
  // The CMOS keeps the same clock.
  tm.machine().out(0x70, 0x32);
  EXPECT_EQ(tm.machine().in(0x71), 0x20);
}

TEST(HostClocks, FileTimeStampsAreTheHostsLocalTime) {
  auto clocks = std::make_shared<FixedClocks>();
  TestMachine tm(host_time_options(clocks));
  tm.write_file("STAMP.TXT", "x");
  pc::Dos& dos = tm.machine().dos();
  auto handle = dos.open("C:\\STAMP.TXT", pc::OpenMode::read_write);
  ASSERT_EQ(handle.error, 0);
  auto read = dos.get_file_time(handle.value);
  ASSERT_EQ(read.error, 0);
  const pc::FileTime expected = pc::pack_file_time({1999, 12, 31}, {23, 59, 58, 0});
  EXPECT_EQ(read.value.date, expected.date);
  EXPECT_EQ(read.value.time, expected.time);

  EXPECT_EQ(dos.set_file_time(handle.value, pc::pack_file_time({2000, 2, 29}, {10, 20, 30, 0})), 0);
  ASSERT_TRUE(clocks->asked_for);
  EXPECT_EQ(clocks->asked_for->year, 2000);
  EXPECT_EQ(clocks->asked_for->month, 2);
  EXPECT_EQ(clocks->asked_for->day, 29);
  EXPECT_EQ(clocks->asked_for->hour, 10);
  EXPECT_EQ(clocks->asked_for->minute, 20);
  EXPECT_EQ(clocks->asked_for->second, 30);
  dos.close(handle.value);
  EXPECT_EQ(tm.machine().files().status(tm.host_dir() + "/STAMP.TXT").modified.seconds,
            clocks->stamp);
}

TEST(HostClocks, TheHostClockRunsOnTheHostsMonotonicClockAndRestsThroughIt) {
  auto clocks = std::make_shared<FixedClocks>();
  Options o = host_time_options(clocks);
  o.variables["QIVO_CLOCK"] = "host";
  TestMachine tm(o);
  pc::Clock& clock = tm.machine().clock();
  const uint64_t at_boot = clock.now_ms();
  clocks->monotonic += 5'000;
  EXPECT_EQ(clock.now_ms() - at_boot, 5'000u);
  const uint64_t slept_before = clocks->slept;
  clock.advance(200);  // a poll rests at most 50 ms
  EXPECT_EQ(clocks->slept - slept_before, 50u);
}

// The real-time clock's calendar across the turns that matter.
TEST(RealTimeClock, CountsTheCalendarOnFromTheBootTime) {
  struct Case {
    pc::DosDate boot;
    pc::DosTime time;
    uint64_t later_ms;
    pc::DosDate date;
    int hour, minute, second, weekday;
  };
  const Case cases[] = {
      {{1999, 12, 31}, {23, 59, 59, 0}, 1'000, {2000, 1, 1}, 0, 0, 0, 6},
      {{2000, 2, 28}, {12, 0, 0, 0}, 86'400'000, {2000, 2, 29}, 12, 0, 0, 2},
      {{1900, 2, 28}, {0, 0, 0, 0}, 86'400'000, {1900, 3, 1}, 0, 0, 0, 4},
      {{1995, 6, 15}, {12, 0, 0, 0}, 3'723'000, {1995, 6, 15}, 13, 2, 3, 4},
      {{2099, 12, 31}, {23, 0, 0, 0}, 3'600'000, {2100, 1, 1}, 0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    pc::VirtualClock clock;
    pc::RealTimeClock rtc(clock, c.boot, c.time);
    clock.advance(c.later_ms);
    const pc::DosDate d = rtc.date();
    const pc::DosTime t = rtc.time();
    EXPECT_EQ(d.year, c.date.year) << c.boot.year;
    EXPECT_EQ(d.month, c.date.month) << c.boot.year;
    EXPECT_EQ(d.day, c.date.day) << c.boot.year;
    EXPECT_EQ(t.hour, c.hour) << c.boot.year;
    EXPECT_EQ(t.minute, c.minute) << c.boot.year;
    EXPECT_EQ(t.second, c.second) << c.boot.year;
    EXPECT_EQ(rtc.weekday(), c.weekday) << c.boot.year;
  }
}

}  // namespace
