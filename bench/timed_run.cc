// Runs a command once and prints its wall-clock time, its peak resident
// memory and its processor time, from the kernel's own accounting of the
// child, so no extra package is needed:
//
//   dovi-bench-run [--cpus LIST] COMMAND [ARG]... [--and COMMAND [ARG]...]...
//
// prints "SECONDS MAXRSS_KIB USER_SECONDS SYSTEM_SECONDS". The user and
// system times are those wait4 reports for the child and every thread it
// ran. The command's standard output and error go to /dev/null, so
// printing its result costs the same for every command measured. Exits 1
// when a command fails.
//
// --cpus LIST runs the commands on those processors only ("0", "0,1",
// "0-3"), as taskset -c does, but set here before the clock starts and
// inherited by the child, so neither an extra program's start-up nor the
// move of the child to its processors is timed.
//
// --and starts several commands at once: the wall-clock time is from the
// first start to the last end, the peak memory the highest of them, and
// the processor times their sums. That is how a set of parallel copies is
// timed as one.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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
    for (long cpu = first; cpu <= last; ++cpu) CPU_SET(static_cast<size_t>(cpu), set);
    if (*p == '\0') return true;
    if (*p++ != ',') return false;
  }
}

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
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
  // Each command's first word; the "--and" before each later one becomes
  // the end of the one before.
  std::vector<char**> commands;
  for (int i = first; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--and") {
      argv[i] = nullptr;
    } else if (i == first || argv[i - 1] == nullptr) {
      commands.push_back(argv + i);
    }
  }
  if (commands.empty() || argv[argc - 1] == nullptr) {
    std::fprintf(
        stderr,
        "usage: dovi-bench-run [--cpus LIST] COMMAND [ARG]... [--and COMMAND [ARG]...]...\n");
    return 2;
  }
  if (pin && sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
    std::perror("sched_setaffinity");
    return 1;
  }
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::vector<pid_t> children;
  for (char** command : commands) {
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execvp(command[0], command);
      _exit(127);
    }
    children.push_back(pid);
  }
  long peak = 0;
  double user = 0, system = 0;
  bool failed = false;
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    rusage usage{};
    if (wait4(children[i], &status, 0, &usage) != children[i]) {
      std::perror("wait4");
      return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "dovi-bench-run: %s failed\n", commands[i][0]);
      failed = true;
    }
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
    user += Seconds(usage.ru_utime);
    system += Seconds(usage.ru_stime);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (failed) return 1;
  std::printf("%.6f %ld %.6f %.6f\n", Seconds(end) - Seconds(start), peak, user, system);
  return 0;
}
