// The report replaces the old file only when it is complete: a write that
// fails, a process killed or stopped by a file-size limit in the middle,
// and runs writing one output at once all leave a whole report behind;
// links, permission bits and owner stay what they were, and what cannot
// be renamed over is written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_guard.h"
#include "tests/engine_fixture.h"
#include "tests/io_faults.h"
#include "tests/no_memory.h"

namespace {

const char kOutputOpenFailed[] = "出力ファイルがオープンできませんでした";
const char kOutputWriteFailed[] = "出力ファイルに書き込めませんでした";

ReportSettings EveryColumn() {
  ReportSettings s = DefaultReportSettings();
  s.OutLast1 = s.OutLast2 = s.OutTimes1 = s.OutTimes2 = 1;
  s.OutBytes1 = s.OutBytes2 = s.OutBytes3 = 1;
  s.OutLines1 = s.OutLines2 = s.OutLines3 = s.OutPer = 1;
  return s;
}

// A log of `posters` posters whose counts depend on `seed`: with every
// column, 1000 posters give a report of about 100 KB, more than the
// output buffer, so that it takes more than one write.
std::string ManyPosterLog(int posters, int seed) {
  std::string log;
  for (int i = 0; i < posters; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    int messages = 1 + (i * 7 + seed) % 3;
    for (int m = 0; m < messages; ++m) {
      log += NumberedHeader(i * 3 + m, id, "h" + std::to_string(i));
      log += Body(10 + (i * 13 + seed * 5) % 60, 1 + (i + seed) % 4);
    }
  }
  return log;
}

struct Outcome {
  int result;
  std::string message;  // the last one shown
  // The failure the run stopped on.
  std::string failedPath;
  int error = 0;
};

Outcome RunReport(const std::string& log, const std::string& out, const std::string* prev = nullptr,
                  ExportFormat format = ExportFormat::kText) {
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  engine->m_settings = EveryColumn();
  engine->SetExportFormat(format);
  int result = engine->Run(log.c_str(), out.c_str(), prev != nullptr ? prev->c_str() : nullptr);
  const RunFailure& f = engine->Failure();
  return {result, display.messages.empty() ? "" : display.messages.back().text,
          f.Named() ? f.path : "", f.error};
}

std::string Bytes(const std::string& path) { return ReadFileBytes(path); }

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  if (lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
  return st;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The folder of one test: two logs, the report of the first as the
// previous report X, and the comparison the second run should write.
struct Scene {
  TempDir dir;
  std::string logA = dir.Write("a.log", ManyPosterLog(1000, 1));
  std::string logB = dir.Write("b.log", ManyPosterLog(1000, 2));
  std::string x = dir.File("X");
  std::string oldX, newX;

  Scene() {
    EXPECT_EQ(1, RunReport(logA, x).result);
    oldX = Bytes(x);
    std::string ref = dir.File("ref");
    EXPECT_EQ(1, RunReport(logB, ref, &x).result);
    newX = Bytes(ref);
    unlink(ref.c_str());
    EXPECT_GT(newX.size(), 64u * 1024) << "the report must take several writes";
  }
};

// Waits for the child and returns its status; WUNTRACED also returns a
// stopped child.
int Wait(pid_t pid, int options = 0) {
  int status = 0;
  while (waitpid(pid, &status, options) < 0 && errno == EINTR) {
  }
  return status;
}

// --- A fault in the middle of writing ------------------------------------

TEST(ReportReplacement, AFailedWriteLeavesThePreviousReport) {
  struct Case {
    const char* name;
    IoCall call;
    int nth;
    int error;
  } cases[] = {
      {"the disk full at the first write", IoCall::kWrite, 1, ENOSPC},
      {"the disk full at the second write", IoCall::kWrite, 2, ENOSPC},
      {"an I/O error at the second write", IoCall::kWrite, 2, EIO},
      {"an I/O error at the sync", IoCall::kFsync, 1, EIO},
      {"an I/O error at the close", IoCall::kCloseWritten, 1, EIO},
      {"the rename fails", IoCall::kRename, 1, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    std::set<std::string> before = FolderEntries(s.dir.path());
    Outcome o;
    {
      IoFaultScope faults({{c.call, c.nth, nullptr, false, c.error}});
      // --compare X b.log X: the old report is the only copy of itself.
      o = RunReport(s.logB, s.x, &s.x);
    }
    EXPECT_EQ(0, o.result);
    EXPECT_EQ(kOutputWriteFailed, o.message);
    // The stop names the output and the call's error.
    EXPECT_EQ(s.x, o.failedPath);
    EXPECT_EQ(c.error, o.error);
    EXPECT_TRUE(s.oldX == Bytes(s.x)) << "X holds " << Bytes(s.x).size() << " bytes";
    EXPECT_EQ(before, FolderEntries(s.dir.path())) << "the new file is removed";
  }
}

// --- A process that ends in the middle of writing -------------------------

TEST(ReportReplacement, AProcessEndedWhileWritingLeavesThePreviousReport) {
  struct Case {
    const char* name;
    std::function<void()> inChild;  // before the run
    bool stopAtSecondWrite;
    int signal;  // what ends the child, 0 for its own exit
  } cases[] = {
      {"stopped at the second write, then killed", [] {}, true, SIGKILL},
      {"past a file-size limit of 64 KiB",
       [] {
         struct rlimit limit = {64 * 1024, 64 * 1024};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       false, SIGXFSZ},
      {"past a file-size limit, SIGXFSZ ignored as dovi-cli does",
       [] {
         struct rlimit limit = {64 * 1024, 64 * 1024};
         setrlimit(RLIMIT_FSIZE, &limit);
         signal(SIGXFSZ, SIG_IGN);
       },
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      c.inChild();
      if (c.stopAtSecondWrite) ArmIoFaults({{IoCall::kWrite, 2, nullptr, true, 0}});
      Outcome o = RunReport(s.logB, s.x, &s.x);
      _exit(o.result == 0 && o.message == kOutputWriteFailed ? 0 : 1);
    }
    int status = Wait(pid, WUNTRACED);
    if (c.stopAtSecondWrite) {
      ASSERT_TRUE(WIFSTOPPED(status));
      EXPECT_TRUE(s.oldX == Bytes(s.x)) << "while stopped, X holds " << Bytes(s.x).size();
      kill(pid, SIGKILL);
      status = Wait(pid);
    }
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(s.oldX == Bytes(s.x)) << "X holds " << Bytes(s.x).size() << " bytes";
    // What a later run compares with is the whole old report.
    std::string later = s.dir.File("later");
    EXPECT_EQ(1, RunReport(s.logB, later, &s.x).result);
    EXPECT_TRUE(s.newX == Bytes(later));
  }
}

// A run ended by a signal, or out of memory, in the middle of writing
// removes the hidden new file: the folder holds what it held, the old
// report is whole, and a signal ends the process as it would have.
TEST(ReportReplacement, ASignalOrNoMemoryLeavesNoHiddenFile) {
  struct Case {
    const char* name;
    int signal;  // raised at the second write; 0: allocations fail from there
  } cases[] = {
      {"SIGINT", SIGINT},
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      // Where the engine's own allocation fails, it aborts.
      {"SIGABRT", SIGABRT},
      {"out of memory", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    std::set<std::string> before = FolderEntries(s.dir.path());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // As a program starts from a shell, whatever ran the tests ignored.
      for (int n : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) signal(n, SIG_DFL);
      RemoveReportsOnSignals();
      const int n = c.signal;
      ArmIoFaults({{IoCall::kWrite, 2, [n](int) {
                      if (n != 0) raise(n);
                      FailAllocations(true);
                    }}});
      // The page makes the texts of its end as it writes them.
      const int status = RunUnlessOutOfMemory(
          [&s] { return RunReport(s.logB, s.x, &s.x, ExportFormat::kHtml).result == 1 ? 0 : 1; });
      _exit(status == 1 && AllocationsFail() ? 3 : 4);
    }
    const int status = Wait(pid);
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    EXPECT_TRUE(s.oldX == Bytes(s.x)) << "X holds " << Bytes(s.x).size() << " bytes";
    EXPECT_EQ(before, FolderEntries(s.dir.path())) << "the new file is removed";
  }
}

// --- What the output is stays what it was --------------------------------

TEST(ReportReplacement, KeepsTheOutputsKindModeAndOwner) {
  const mode_t umaskNow = [] {
    mode_t m = umask(0);
    umask(m);
    return m;
  }();
  struct Case {
    const char* name;
    // Makes the output in `dir` from the old report's bytes; returns the
    // path to write to and the file that holds the report.
    std::function<std::pair<std::string, std::string>(const TempDir&, const std::string&)> make;
    bool replaced;  // a failed run leaves the file as it was
    std::function<void(const std::string& path, const std::string& file, const struct stat& was)>
        check;
  };
  auto write = [](const TempDir& d, const std::string& name, const std::string& bytes,
                  mode_t mode) {
    std::string p = d.Write(name, bytes);
    chmod(p.c_str(), mode);
    return p;
  };
  std::vector<Case> cases = {
      {"a file of mode 0640",
       [&](const TempDir& d, const std::string& old) {
         std::string p = write(d, "X", old, 0640);
         return std::make_pair(p, p);
       },
       true,
       [](const std::string&, const std::string& file, const struct stat&) {
         EXPECT_EQ(0640u, StatOf(file).st_mode & 07777);
       }},
      {"a relative link to a file of mode 0604",
       [&](const TempDir& d, const std::string& old) {
         std::string real = write(d, "real", old, 0604);
         EXPECT_EQ(0, symlink("real", d.File("X").c_str()));
         return std::make_pair(d.File("X"), real);
       },
       true,
       [](const std::string& path, const std::string& file, const struct stat&) {
         EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode)) << "the link stays a link";
         EXPECT_EQ(0604u, StatOf(file).st_mode & 07777);
       }},
      {"a chain of links into another folder",
       [&](const TempDir& d, const std::string& old) {
         mkdir(d.File("sub").c_str(), 0755);
         std::string real = write(d, "sub/real", old, 0644);
         EXPECT_EQ(0, symlink("real", d.File("sub/link").c_str()));
         EXPECT_EQ(0, symlink(d.File("sub/link").c_str(), d.File("X").c_str()));
         return std::make_pair(d.File("X"), real);
       },
       true,
       [](const std::string& path, const std::string& file, const struct stat&) {
         EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode));
         EXPECT_TRUE(S_ISREG(StatOf(file).st_mode));
         EXPECT_EQ((std::set<std::string>{"link", "real"}),
                   FolderEntries(file.substr(0, file.rfind('/'))));
       }},
      {"a link to a file not yet made",
       [&](const TempDir& d, const std::string&) {
         EXPECT_EQ(0, symlink("made", d.File("X").c_str()));
         return std::make_pair(d.File("X"), d.File("made"));
       },
       true,
       [](const std::string& path, const std::string&, const struct stat&) {
         EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode));
       }},
      {"no file yet",
       [&](const TempDir& d, const std::string&) {
         return std::make_pair(d.File("X"), d.File("X"));
       },
       true,
       [&](const std::string&, const std::string& file, const struct stat&) {
         EXPECT_EQ(0666u & ~umaskNow, StatOf(file).st_mode & 07777);
       }},
      {"a file with a second name: written in place",
       [&](const TempDir& d, const std::string& old) {
         std::string p = write(d, "X", old, 0644);
         EXPECT_EQ(0, link(p.c_str(), d.File("X2").c_str()));
         return std::make_pair(p, d.File("X2"));
       },
       false,
       [](const std::string& path, const std::string& file, const struct stat& was) {
         EXPECT_EQ(was.st_ino, StatOf(path).st_ino) << "the same file, both names";
         EXPECT_EQ(was.st_ino, StatOf(file).st_ino);
       }},
  };
  if (geteuid() == 0) {
    cases.push_back({"another user's file, as root",
                     [&](const TempDir& d, const std::string& old) {
                       std::string p = write(d, "X", old, 0620);
                       if (chown(p.c_str(), 4321, 4322) != 0) ADD_FAILURE() << "chown";
                       return std::make_pair(p, p);
                     },
                     true,
                     [](const std::string&, const std::string& file, const struct stat&) {
                       struct stat st = StatOf(file);
                       EXPECT_EQ(4321u, st.st_uid);
                       EXPECT_EQ(4322u, st.st_gid);
                       EXPECT_EQ(0620u, st.st_mode & 07777);
                     }});
  }
  const std::string log = ManyPosterLog(1000, 2);
  const std::string oldReport = "an older report\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::string in = d.Write("b.log", log);
    RunReport(in, d.File("new"));
    const std::string newReport = d.Read("new");
    unlink(d.File("new").c_str());
    auto [path, file] = c.make(d, oldReport);
    const bool existed = Exists(file);
    struct stat was = {};
    lstat(file.c_str(), &was);
    if (c.replaced) {
      IoFaultScope faults({{IoCall::kWrite, 2, nullptr, false, ENOSPC}});
      EXPECT_EQ(0, RunReport(in, path).result);
      if (existed) {
        EXPECT_TRUE(oldReport == Bytes(file)) << "the file holds " << Bytes(file).size();
      } else {
        EXPECT_FALSE(Exists(file)) << "a failed run makes no file";
      }
    }
    EXPECT_EQ(1, RunReport(in, path).result);
    EXPECT_TRUE(newReport == Bytes(file));
    c.check(path, file, was);
  }
}

// A FIFO is written in place: a rename would put a plain file where the
// reader waits.
TEST(ReportReplacement, WritesAFifoInPlace) {
  TempDir d;
  std::string in = d.Write("b.log", ManyPosterLog(200, 2));
  RunReport(in, d.File("ref"));
  std::string fifo = d.File("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string got;
  std::thread reader([&] { got = ReadFileBytes(fifo); });
  EXPECT_EQ(1, RunReport(in, fifo).result);
  reader.join();
  EXPECT_TRUE(d.Read("ref") == got);
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

// --- What the process may not do -----------------------------------------

// Runs `body` in a child process without root's privileges (as nobody
// where the test runs as root) and returns its exit code.
int AsUnprivileged(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(body());
  }
  int status = Wait(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(ReportReplacement, FollowsThePermissionsOfFileAndFolder) {
  struct Case {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool rootsFile;  // the file belongs to root, the writer is nobody
    const char* message;
    bool written;
  } cases[] = {
      // A rename would replace, silently, a file that may not be written.
      {"a file that may not be written", 0777, 0444, false, kOutputOpenFailed, false},
      {"a folder that takes no new file", 0555, 0666, false, "解析が終了しました", true},
      // Only the owner may rename over a file in a sticky folder.
      {"another user's file in a sticky folder", 01777, 0666, true, "解析が終了しました", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rootsFile && geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    TempDir d;
    chmod(d.path().c_str(), 0755);
    std::string in = d.Write("b.log", ManyPosterLog(100, 2));
    chmod(in.c_str(), 0644);
    std::string folder = d.File("out");
    mkdir(folder.c_str(), 0777);
    std::string x = folder + "/X";
    {
      int fd = open(x.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(3, write(fd, "old", 3));
      close(fd);
    }
    if (geteuid() == 0 && !c.rootsFile) {
      ASSERT_EQ(0, chown(x.c_str(), 65534, 65534));
    }
    chmod(x.c_str(), c.fileMode);
    chmod(folder.c_str(), c.folderMode);
    const ino_t inode = StatOf(x).st_ino;
    const std::string message = c.message;
    int code = AsUnprivileged([&] {
      Outcome o = RunReport(in, x);
      return o.message == message ? 0 : 1;
    });
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(0, code);
    EXPECT_EQ(inode, StatOf(x).st_ino);
    if (c.written) {
      EXPECT_EQ(0u, Bytes(x).find("Dovi ver"));
      EXPECT_EQ((std::set<std::string>{"X"}), FolderEntries(folder));
    } else {
      EXPECT_EQ("old", Bytes(x));
    }
  }
}

// --- Runs at once on one output ------------------------------------------

TEST(ReportReplacement, RunsAtOnceEachLeaveOneWholeReport) {
  struct Case {
    const char* name;
    int runs;
    bool compareWithOutput;  // --compare X log X, as overlapping cron jobs do
    bool hardLinked;         // X has a second name: written in place, locked
    int rounds;
  } cases[] = {
      {"15 runs of different logs", 15, false, false, 10},
      {"12 runs comparing with the output they replace", 12, true, false, 10},
      {"50 runs of different logs into a file of two names", 50, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::vector<std::string> logs;
    std::vector<std::string> reports;  // what one whole run leaves
    std::string x = d.File("X");
    std::string start;
    for (int k = 0; k < (c.compareWithOutput ? 1 : c.runs); ++k) {
      logs.push_back(d.Write("log" + std::to_string(k), ManyPosterLog(1000 - k, k)));
      RunReport(logs.back(), d.File("r"));
      reports.push_back(d.Read("r"));
    }
    if (c.compareWithOutput) {
      // A run compared with the log's own report writes the comparison;
      // compared with that, it writes it again.
      start = reports[0];
      std::string r = d.File("r");
      RunReport(logs[0], d.File("c"), &r);
      reports = {d.Read("c")};
    }
    int spliced = 0;
    int failedRuns = 0;
    for (int round = 0; round < c.rounds; ++round) {
      if (c.compareWithOutput) {
        d.Write("X", start);
      } else {
        unlink(x.c_str());
      }
      if (c.hardLinked) {
        unlink(d.File("X2").c_str());
        d.Write("X", "the old report\r\n");
        ASSERT_EQ(0, link(x.c_str(), d.File("X2").c_str()));
      }
      int gate[2];
      ASSERT_EQ(0, pipe(gate));
      std::vector<pid_t> children;
      for (int k = 0; k < c.runs; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          close(gate[1]);
          char byte;
          ssize_t n = read(gate[0], &byte, 1);  // all start when the gate opens
          (void)n;
          const std::string& log = logs[c.compareWithOutput ? 0 : static_cast<size_t>(k)];
          _exit(RunReport(log, x, c.compareWithOutput ? &x : nullptr).result == 1 ? 0 : 1);
        }
        children.push_back(pid);
      }
      close(gate[0]);
      close(gate[1]);
      for (pid_t pid : children) {
        int status = Wait(pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedRuns;
      }
      std::string final = Bytes(x);
      bool whole = false;
      for (const std::string& r : reports) whole = whole || r == final;
      if (!whole) ++spliced;
      // Written in place: the two names are still one file.
      if (c.hardLinked) {
        EXPECT_EQ(2u, StatOf(x).st_nlink);
      }
    }
    EXPECT_EQ(0, spliced) << "rounds whose final report is no run's whole report";
    EXPECT_EQ(0, failedRuns);
    std::set<std::string> left = FolderEntries(d.path());
    for (const std::string& name : left) EXPECT_NE('.', name[0]) << "left behind: " << name;
  }
}

}  // namespace
