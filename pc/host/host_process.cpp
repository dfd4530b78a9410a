/*
 * Reads facts about the running process and runs a child program with its standard streams on
 * pipes. A run has a fixed order: make both pipes, spawn, close the child's ends in the parent,
 * then let one poll loop feed the input and hand output to the callback until the output pipe
 * ends; only then is the child reaped. A failure up to and including the spawn returns with
 * `started` false.
 */
#include "pc/host/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace pc {

std::map<std::string, std::string> host_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    // The split is at the first '=', so "A=b=c" gives A the value "b=c"; an entry without one is
    // skipped.
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::string host_current_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

void ignore_file_size_signal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

std::string host_executable_directory() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  // readlink adds no terminating zero, so the length it returned bounds the string.
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

HostRun run_host_program(const std::vector<std::string>& argv, const std::string& directory,
                         const std::string& input,
                         const std::function<void(std::string_view)>& output) {
  HostRun result;
  if (argv.empty()) return result;
  int out_pipe[2], in_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the child, while the dup2 copies on 0, 1 and
  // 2 lose the flag. A child that still held in_pipe[1] would never see its input end.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(in_pipe[0]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(in_pipe[1]);
    return result;
  }
  result.started = true;
  // Small inputs fit the pipe; larger ones are written as the child reads.
  size_t written = 0;
  bool input_open = true;
  if (input.empty()) {
    ::close(in_pipe[1]);
    input_open = false;
  }
  char buffer[4096];
  for (;;) {
    // poll skips a negative descriptor, so a closed input no longer wakes the loop.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {input_open ? in_pipe[1] : -1, POLLOUT, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (input_open && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in_pipe[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        ::close(in_pipe[1]);
        input_open = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero comes once no write end is open, which is why the parent closed its own after the
      // spawn.
      if (n <= 0) break;
      output(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  if (input_open) ::close(in_pipe[1]);
  ::close(out_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 128 + 9 = 137, as shells report it.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace pc
