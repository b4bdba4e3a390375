// Runs a command once and prints its wall-clock time in seconds and its
// peak resident memory in KiB, from the kernel's own accounting of the
// child, so no extra package is needed:
//
//   dovi-bench-run [--cpus LIST] COMMAND [ARG]...    prints "SECONDS MAXRSS_KIB"
//
// The command's standard output and error go to /dev/null, so printing its
// result costs the same for every command measured. Exits 1 when the
// command fails.
//
// --cpus LIST runs the command on those processors only ("0", "0,1",
// "0-3"), as taskset -c does, but set in the child before it starts the
// command, so no extra program's start-up is timed.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// A list of processor numbers and ranges, "0,2-3"; false when malformed.
bool ParseCpus(const char* text, cpu_set_t* set) {
  CPU_ZERO(set);
  const char* p = text;
  for (;;) {
    char* end;
    long first = std::strtol(p, &end, 10);
    if (end == p || first < 0 || first >= CPU_SETSIZE) return false;
    long last = first;
    p = end;
    if (*p == '-') {
      ++p;
      last = std::strtol(p, &end, 10);
      if (end == p || last < first || last >= CPU_SETSIZE) return false;
      p = end;
    }
    for (long cpu = first; cpu <= last; ++cpu) CPU_SET(static_cast<int>(cpu), set);
    if (*p == '\0') return true;
    if (*p++ != ',') return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  cpu_set_t cpus;
  bool pin = false;
  int first = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--cpus") {
    if (!ParseCpus(argv[2], &cpus)) {
      std::fprintf(stderr, "dovi-bench-run: bad processor list %s\n", argv[2]);
      return 2;
    }
    pin = true;
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: dovi-bench-run [--cpus LIST] COMMAND [ARG]...\n");
    return 2;
  }
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    if (pin && sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
      std::perror("sched_setaffinity");
      _exit(127);
    }
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "dovi-bench-run: %s failed\n", argv[first]);
    return 1;
  }
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
