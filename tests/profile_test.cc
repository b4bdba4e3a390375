// The fourteen settings in the profile: read once for the load, and saved
// as one whole, so that windows closing at once or a kill during the save
// never leave a mix of two sets; a profile that is no small regular file
// is neither read nor replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "tests/engine_fixture.h"
#include "tests/io_faults.h"
#include "ui/settings_profile.h"

namespace {

// The profile of the application object "Dovi" lives in a folder of the
// test's own.
class TestProfile {
 public:
  TestProfile() : app_("Dovi") { setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1); }
  ~TestProfile() { unsetenv("XDG_CONFIG_HOME"); }
  CWinApp* app() { return &app_; }
  std::string path() const { return dir_.File("Dovi.ini"); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  CWinApp app_;
};

// Every field set to `value`: two such sets differ in every key.
ReportSettings Uniform(int value) {
  ReportSettings s;
  for (const ReportSettingKey& k : kReportSettingKeys) s.*k.field = value;
  return s;
}

bool Same(const ReportSettings& a, const ReportSettings& b) {
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (a.*k.field != b.*k.field) return false;
  return true;
}

std::string Describe(const ReportSettings& s) {
  std::string text;
  for (const ReportSettingKey& k : kReportSettingKeys)
    text += std::string(k.name) + "=" + std::to_string(s.*k.field) + " ";
  return text;
}

int Wait(pid_t pid, int options = 0) {
  int status = 0;
  while (waitpid(pid, &status, options) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(SettingsProfile, TheLoadReadsTheProfileOnce) {
  TestProfile p;
  p.dir().Write("Dovi.ini", "[Dovi]\nOutPer=0\nSorttype=2\n");
  auto reads = std::make_shared<std::atomic<int>>(0);
  ReportSettings s;
  {
    IoFaultScope faults({{IoCall::kRead, 0, [reads](int) { ++*reads; }}});
    s = LoadReportSettings(p.app());
  }
  EXPECT_EQ(0, s.OutPer);
  EXPECT_EQ(2, s.Sorttype);
  // One read of its bytes and one that finds the end.
  EXPECT_LE(reads->load(), 2);
}

// The same with no period given and with a period read from a profile
// that has none: a key of the period's name in another section is not
// the period's, and neither save touches it.
TEST(SettingsProfile, TheSaveKeepsEveryOtherLineAndTheFormat) {
  for (bool withPeriod : {false, true}) {
    SCOPED_TRACE(withPeriod ? "with an empty period" : "without a period");
    TestProfile p;
    p.dir().Write("Dovi.ini",
                  "; kept\n[Dovi]\nOutPer=0\nHP_colon = 7\nOther=x\n\n[Next]\nOutLast1=9\n"
                  "Since=2020-01-01\n");
    RunPeriod period{"stale", "stale"};
    LoadReportSettings(p.app(), nullptr, &period);
    EXPECT_TRUE(period == RunPeriod());
    ReportSettings s = DefaultReportSettings();
    s.HP_colon = -3;
    SaveReportSettings(p.app(), s, nullptr, withPeriod ? &period : nullptr);
    EXPECT_EQ(
        "; kept\n[Dovi]\nOutPer=1\nHP_colon=-3\nOther=x\nOutLast1=1\nOutLast2=1\nOutTimes1=1\n"
        "OutTimes2=1\nOutBytes1=1\nOutBytes2=0\nOutBytes3=1\nOutLines1=0\nOutLines2=0\n"
        "OutLines3=0\nSorttype=0\nHP_T_H=1\n\n[Next]\nOutLast1=9\nSince=2020-01-01\n",
        ReadFileBytes(p.path()));
  }
}

// The fourteen keys with their defaults, as every save writes them.
const char kDefaultKeys[] =
    "[Dovi]\nOutLast1=1\nOutLast2=1\nOutTimes1=1\nOutTimes2=1\nOutBytes1=1\nOutBytes2=0\n"
    "OutBytes3=1\nOutLines1=0\nOutLines2=0\nOutLines3=0\nOutPer=1\nSorttype=0\nHP_colon=1\n"
    "HP_T_H=1\n";

// The period's ends follow the fourteen keys and the paths, each only
// while it is set: an end cleared takes its key out again, and a period
// cleared altogether leaves the bytes a save that never had one writes.
TEST(SettingsProfile, ThePeriodIsWrittenOnlyWhileSet) {
  TestProfile never;
  SaveReportSettings(never.app(), DefaultReportSettings(), nullptr, nullptr);
  ASSERT_EQ(kDefaultKeys, ReadFileBytes(never.path()));

  struct Step {
    RunPeriod period;
    std::string added;  // after the fourteen keys
  };
  const Step steps[] = {
      {{"2026-12-01", ""}, "LastInputPath=/logs/a.log\nSince=2026-12-01\n"},
      {{"2026-12-01", "2026-12-31T08:00"},
       "LastInputPath=/logs/a.log\nSince=2026-12-01\nUntil=2026-12-31T08:00\n"},
      {{"", "2026-12"}, "LastInputPath=/logs/a.log\nUntil=2026-12\n"},
      {{"", ""}, "LastInputPath=/logs/a.log\n"},
  };
  TestProfile p;
  RecentPaths paths;
  paths.input = "/logs/a.log";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.added);
    SaveReportSettings(p.app(), DefaultReportSettings(), &paths, &step.period);
    EXPECT_EQ(kDefaultKeys + step.added, ReadFileBytes(p.path()));
    RecentPaths pathsRead;
    RunPeriod read{"stale", "stale"};
    EXPECT_TRUE(Same(DefaultReportSettings(), LoadReportSettings(p.app(), &pathsRead, &read)));
    EXPECT_TRUE(read == step.period) << read.since.str() << "|" << read.until.str();
    EXPECT_EQ("/logs/a.log", pathsRead.input.str());
  }
  // Without the paths, a period set and then cleared leaves the file that
  // never had one.
  const RunPeriod none;
  TestProfile q;
  SaveReportSettings(q.app(), DefaultReportSettings(), nullptr, &steps[1].period);
  SaveReportSettings(q.app(), DefaultReportSettings(), nullptr, &none);
  EXPECT_EQ(ReadFileBytes(never.path()), ReadFileBytes(q.path()));
}

TEST(SettingsProfile, TwoWindowsClosingAtOnceLeaveOneWholeSet) {
  const int kRounds = 20;
  int mixed = 0;
  for (int round = 0; round < kRounds; ++round) {
    TestProfile p;
    p.dir().Write("Dovi.ini", "; kept\n[Dovi]\nOutPer=5\n\n[Other]\nA=9\n");
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
      children[k] = fork();
      ASSERT_GE(children[k], 0);
      if (children[k] == 0) {
        close(gate[1]);
        char byte;
        ssize_t n = read(gate[0], &byte, 1);
        (void)n;
        SaveReportSettings(p.app(), Uniform(100 + k));
        _exit(0);
      }
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : children) EXPECT_EQ(0, Wait(pid));
    ReportSettings s = LoadReportSettings(p.app());
    if (!Same(s, Uniform(100)) && !Same(s, Uniform(101))) {
      ++mixed;
      ADD_FAILURE() << "a mix: " << Describe(s);
    }
    std::string text = ReadFileBytes(p.path());
    EXPECT_EQ(0u, text.find("; kept\n[Dovi]\n"));
    EXPECT_NE(std::string::npos, text.find("\n[Other]\nA=9\n"));
  }
  EXPECT_EQ(0, mixed);
}

TEST(SettingsProfile, AKillDuringTheSaveLeavesTheOldSetOrTheNew) {
  // The process stops before its n-th rename and is killed there; a save
  // that renames fewer times ends on its own.
  for (int nth : {1, 2, 8}) {
    SCOPED_TRACE("killed at rename " + std::to_string(nth));
    TestProfile p;
    SaveReportSettings(p.app(), Uniform(7));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ArmIoFaults({{IoCall::kRename, nth, nullptr, true, 0}});
      SaveReportSettings(p.app(), Uniform(8));
      _exit(0);
    }
    int status = Wait(pid, WUNTRACED);
    if (WIFSTOPPED(status)) {
      kill(pid, SIGKILL);
      Wait(pid);
    }
    ReportSettings s = LoadReportSettings(p.app());
    EXPECT_TRUE(Same(s, Uniform(7)) || Same(s, Uniform(8))) << Describe(s);
  }
}

TEST(SettingsProfile, AProfileThatIsNoSmallFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::function<void(const std::string& path)> check;  // after the save
  };
  std::string big = "[Dovi]\nOutPer=0\nSorttype=2\n";
  while (big.size() <= 1024 * 1024) big += "; a line of padding, more than a profile ever holds\n";
  const Case cases[] = {
      {"larger than 1 MiB",
       [&](const std::string& path) {
         FILE* f = fopen(path.c_str(), "wb");
         fwrite(big.data(), 1, big.size(), f);
         fclose(f);
       },
       [&](const std::string& path) { EXPECT_TRUE(big == ReadFileBytes(path)); }},
      {"a link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); },
       [](const std::string& path) {
         char target[64] = {};
         EXPECT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
         EXPECT_STREQ("/dev/zero", target);
       }},
      {"a FIFO without a writer",
       [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
       [](const std::string& path) {
         struct stat st;
         EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProfile p;
    c.make(p.path());
    // In a child, so that a load that waits or runs out of memory fails
    // this case alone.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20);
      ReportSettings s = LoadReportSettings(p.app());
      ReportSettings changed = DefaultReportSettings();
      changed.OutPer = 0;
      SaveReportSettings(p.app(), changed);
      _exit(Same(s, DefaultReportSettings()) ? 0 : 3);
    }
    int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? "the load took the file's values" : "the child was killed");
    c.check(p.path());
  }
}

}  // namespace
