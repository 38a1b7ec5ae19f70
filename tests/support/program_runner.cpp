/*
 * Starts the program in a forked child with a pipe on each standard stream, then gathers output
 * and error in a single poll loop. The same loop sends the timed signals and the final SIGKILL, so
 * these go out only while a stream is still open. Once both streams have ended, the child is
 * reaped and its status turned into an exit code.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

ProgramRun runProgram(const std::string& path, const ProgramOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (options.closeInput) close(0);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this process ignores
    if (options.fileSizeLimit >= 0) {
      rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);  // SIGXFSZ stays as it was, as under a shell's ulimit -f
    }
    for (const auto& name : options.unsetEnv) unsetenv(name.c_str());
    for (const auto& kv : options.setEnv) putenv(const_cast<char*>(kv.c_str()));
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held these write ends, the reads below would never report end of file and the
  // loop would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.closeOutput) close(out[0]);
  // Writing input to a child that has already exited then fails with an error instead of killing
  // the test process.
  signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty()) {
    ssize_t ignored = write(in[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  if (!options.keepInputOpen) close(in[1]);

  ProgramRun run;
  auto start = std::chrono::steady_clock::now();
  int signalsSent = 0;
  bool outOpen = !options.closeOutput, errOpen = true;
  while (outOpen || errOpen) {
    // A descriptor of -1 makes poll skip that entry, and the 20 ms timeout keeps the signal checks
    // running while the child is silent.
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}};
    poll(fds, 2, 20);
    char buf[4096];
    if (fds[0].revents) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) run.out.append(buf, size_t(n));
      else outOpen = false;
    }
    if (fds[1].revents) {
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n > 0) run.err.append(buf, size_t(n));
      else errOpen = false;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (options.signalAfter_ms >= 0 && signalsSent == 0 && elapsed >= options.signalAfter_ms) {
      kill(pid, options.signal);
      signalsSent = 1;
    }
    // Counted from the start, not from the first signal: with signalAfter_ms 500 this one is due
    // at 700 ms.
    if (signalsSent == 1 && options.secondSignal && elapsed >= options.signalAfter_ms + 200) {
      kill(pid, options.secondSignal);
      signalsSent = 2;
    }
    if (elapsed > 30000) kill(pid, SIGKILL);  // a hung program fails the test, not the run
  }
  if (options.keepInputOpen) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!options.closeOutput) close(out[0]);
  close(err[0]);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
