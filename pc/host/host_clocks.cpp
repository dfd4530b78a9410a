#include "pc/host/host_clocks.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace pc {
namespace {

HostLocalTime local_of(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return HostLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

class SystemClocks : public HostClocks {
 public:
  HostLocalTime local_now() override { return local_of(std::time(nullptr)); }
  HostLocalTime local_time_of(int64_t seconds) override {
    return local_of(static_cast<std::time_t>(seconds));
  }
  int64_t seconds_of_local(const HostLocalTime& local) override {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
  }
  uint64_t monotonic_ms() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void sleep_ms(uint64_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

std::shared_ptr<HostClocks> system_clocks() {
  static const auto clocks = std::make_shared<SystemClocks>();
  return clocks;
}

}  // namespace pc
