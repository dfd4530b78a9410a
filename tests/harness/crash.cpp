#include "tests/harness/crash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace qivo_test {
namespace fs = std::filesystem;

namespace {

struct Watched {
  char drive = 'C';
  std::string name;
};

Watched watched(const std::string& spec) {
  if (spec.size() > 2 && spec[1] == ':') return Watched{spec[0], spec.substr(2)};
  return Watched{'C', spec};
}

std::optional<std::string> contents(const TestMachine& tm, const Watched& w) {
  if (!tm.exists(w.name, w.drive)) return std::nullopt;
  return tm.read_file(w.name, w.drive);
}

std::string describe(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "missing";
}

std::set<std::string> names_on(const TestMachine& tm) {
  std::set<std::string> names;
  for (char drive : {'C', 'Q'}) {
    const fs::path root = tm.host_dir(drive);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec)) {
        names.insert(drive + (":" + fs::relative(it->path(), root).generic_string()));
      }
    }
  }
  return names;
}

}  // namespace

DriveFiles files_on(const TestMachine& tm, char drive) {
  DriveFiles files;
  const fs::path root = tm.host_dir(drive);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), root).generic_string()] = bytes.str();
  }
  return files;
}

int run_crash_case(const CrashCase& c) {
  std::vector<Watched> files;
  for (const std::string& spec : c.files) files.push_back(watched(spec));

  // The undisturbed run: its code, its stop points, the files it makes.
  std::vector<std::optional<std::string>> before, after;
  int code = 0;
  uint64_t stop_points = 0;
  std::set<std::string> names_after;
  std::string state_before, state_after;
  {
    TestMachine tm(c.options);
    c.prepare(tm);
    for (const Watched& w : files) before.push_back(contents(tm, w));
    if (c.state) state_before = c.state(tm);
    tm.reboot();
    tm.host_faults().stop_at_change(0);
    code = c.run(tm);
    stop_points = tm.host_faults().changes();
    tm.host_faults().clear();
    for (const Watched& w : files) after.push_back(contents(tm, w));
    if (c.state) state_after = c.state(tm);
    names_after = names_on(tm);
  }

  for (uint64_t n = 1; n <= stop_points; ++n) {
    SCOPED_TRACE("stopped at change " + std::to_string(n) + " of " + std::to_string(stop_points));
    TestMachine tm(c.options);
    c.prepare(tm);
    tm.host_faults().stop_at_change(n);
    const int stopped_code = c.run(tm);
    const bool stopped = tm.host_faults().stopped();
    tm.host_faults().clear();
    EXPECT_TRUE(stopped) << "the run took another way (code " << stopped_code << ")";
    for (size_t i = 0; i < files.size(); ++i) {
      const auto now = contents(tm, files[i]);
      EXPECT_TRUE(now == before[i] || now == after[i])
          << files[i].drive << ":" << files[i].name << " is " << describe(now)
          << ", neither the old one (" << describe(before[i]) << ") nor the new one ("
          << describe(after[i]) << ")";
    }
    if (c.state) {
      const std::string now = c.state(tm);
      EXPECT_TRUE(now == state_before || now == state_after)
          << "what a reader finds is neither the old nor the new:\n"
          << now << "old:\n"
          << state_before << "new:\n"
          << state_after;
    }
    tm.reboot();
    EXPECT_EQ(c.run(tm), code) << "the run after the stop\n" << tm.out();
    if (c.rerun_gives_new) {
      if (c.state) {
        EXPECT_EQ(c.state(tm), state_after) << "after the run that followed";
      }
      for (size_t i = 0; i < files.size(); ++i) {
        if (std::find(c.remade_by_rerun.begin(), c.remade_by_rerun.end(), c.files[i]) !=
            c.remade_by_rerun.end()) {
          continue;
        }
        EXPECT_TRUE(contents(tm, files[i]) == after[i])
            << files[i].drive << ":" << files[i].name << " after the run that followed is "
            << describe(contents(tm, files[i])) << ", not " << describe(after[i]);
      }
    }
    if (c.rerun_leaves_no_extra) {
      for (const std::string& name : names_on(tm)) {
        EXPECT_TRUE(names_after.count(name)) << name << " left behind";
      }
    }
    if (c.after_rerun) c.after_rerun(tm);
  }
  return static_cast<int>(stop_points);
}

}  // namespace qivo_test
