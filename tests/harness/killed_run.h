// A run of the qivo executable as a host process that is killed (SIGKILL,
// as a power cut would stop it) once its work file has grown far enough,
// for the tests that a writer leaves the old file whole.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace qivo_test {

struct KilledRun {
  bool reached = false;  // the work file grew past the size before the kill
  bool killed = false;   // the run was still going when it was killed
};

// Runs `qivo args...` with drive C: on `dir` (its current directory) and
// standard output to /dev/null; kills it once `dir/work` is larger than
// `bytes`, looking every `poll_us` microseconds (20 000 looks at most).
inline KilledRun kill_qivo_when_grown(const std::string& qivo, const std::string& dir,
                                      const std::vector<std::string>& args,
                                      const std::string& work, int64_t bytes,
                                      useconds_t poll_us) {
  KilledRun run;
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    const std::string drives = "C=" + dir;
    ::setenv("QIVO_DRIVES", drives.c_str(), 1);
    ::setenv("QIVO_DISPLAY", "none", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<char*> argv;
    std::string name = "qivo";
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(qivo.c_str(), argv.data());
    ::_exit(127);
  }
  const std::string path = dir + "/" + work;
  for (int i = 0; i < 20000 && !run.reached; ++i) {
    struct stat st {};
    run.reached = ::stat(path.c_str(), &st) == 0 && st.st_size > bytes;
    if (!run.reached) ::usleep(poll_us);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.killed = WIFSIGNALED(status);
  return run;
}

}  // namespace qivo_test
