// Crash tests, as SQLite runs them: a writer of a user's files is stopped
// dead (as a kill stops it) at each call of one run that changes the file
// system, and after every stop the user's files must be the old ones or
// the new ones, whole, and the next run must end as an undisturbed run
// ends.
//
//   CrashCase c;
//   c.prepare = [](TestMachine& tm) { tm.write_file("T.TXT", table); };
//   c.run = [](TestMachine& tm) { return tm.run_program("TBLDBF.EXE", "T.TXT T/R"); };
//   c.files = {"T.DBF", "T.BAK"};
//   EXPECT_GT(run_crash_case(c), 5);
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace qivo_test {

// Every file under a drive's host directory: host-relative path ('/'
// separators) and bytes.
using DriveFiles = std::map<std::string, std::string>;
DriveFiles files_on(const TestMachine& tm, char drive = 'C');

struct CrashCase {
  // Machine options of every run (keys, variables).
  Options options;
  // Adds the programs and puts the files on a fresh machine.
  std::function<void(TestMachine&)> prepare;
  // One run of the writer: its exit code.
  std::function<int(TestMachine&)> run;
  // The user's files, host-relative on C: ("Q:" in front for the program
  // drive): each must be old or new, whole, after every stop. A file that
  // is missing before or after the undisturbed run counts as missing then.
  std::vector<std::string> files;
  // For files changed in place, where old-or-new holds for what a reader
  // finds rather than for the bytes: the user's data as text (it may
  // reboot and run a program to read them). Taken before and after the
  // undisturbed run and after every stop; it must be one of the two.
  std::function<std::string(TestMachine&)> state;
  // After the run that follows a stop: every file of `files` (and the
  // state) as the
  // undisturbed run left it. Off for runs that do not repeat to the same
  // result (appending).
  bool rerun_gives_new = true;
  // Files of `files` that run makes anew from what it finds (a backup of
  // the file the stopped run had already changed).
  std::vector<std::string> remade_by_rerun;
  // After that run, no file on C: or Q: that the undisturbed run did not
  // leave (a temporary file forgotten).
  bool rerun_leaves_no_extra = true;
  // More checks after that run (a table and its memo file that agree).
  std::function<void(TestMachine&)> after_rerun;
};

// Runs the case undisturbed once to count its stop points and learn the new
// files, then once per stop point on a fresh machine, checking as above
// (failures are reported through GoogleTest with the stop point).
// Returns the number of stop points.
int run_crash_case(const CrashCase& c);

}  // namespace qivo_test
