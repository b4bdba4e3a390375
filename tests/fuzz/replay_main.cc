// Replays committed fuzz inputs through the checks of one target, so the
// corpus and every regression input run in the normal build's tests too.
// Usage: dovi_fuzz_replay TARGET DIR...  (a missing DIR counts as empty)
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"

namespace {

struct Target {
  const char* name;
  void (*check)(const uint8_t*, size_t);
};

// The first argument must equal one of these names exactly; a check missing from the table cannot
// be replayed.
const Target kTargets[] = {
    {"reading_loop", dovi_fuzz::CheckReadingLoop},
    {"prev_reader", dovi_fuzz::CheckPrevReader},
    {"round_trip", dovi_fuzz::CheckRoundTrip},
    {"exports", dovi_fuzz::CheckExports},
    {"aliases", dovi_fuzz::CheckAliases},
    {"compressed_sources", dovi_fuzz::CheckCompressedSources},
};

// Appends to `bytes`, so the caller passes it empty. A file of 70000 bytes arrives as 65536 and
// then 4464.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes->insert(bytes->end(), buffer, buffer + got);
  // fread gives 0 both at the end of the file and on an error, so the stream has to be asked which
  // it was before it is closed.
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET DIR...\n", argv[0]);
    return 2;
  }
  const Target* target = nullptr;
  for (const Target& t : kTargets)
    if (std::strcmp(t.name, argv[1]) == 0) target = &t;
  if (target == nullptr) {
    std::fprintf(stderr, "unknown target %s\n", argv[1]);
    return 2;
  }
  size_t replayed = 0;
  for (int a = 2; a < argc; ++a) {
    DIR* dir = opendir(argv[a]);
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      // Leaves out "." and ".." along with hidden files.
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order; sorted names make runs over the same files go alike and stop at
    // the same input.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string path = std::string(argv[a]) + "/" + name;
      struct stat st;
      // Subdirectories are passed over, not descended into; a link to a regular file counts, as
      // stat follows it.
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::vector<uint8_t> bytes;
      if (!ReadWhole(path, &bytes)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
      }
      dovi_fuzz::SetInputName(path.c_str());
      // An empty file comes as size 0 with a pointer that may be null, so a check has to look at
      // the size before it reads.
      target->check(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  // A replay that finds nothing to run proves nothing.
  if (replayed == 0) {
    std::fprintf(stderr, "no input found for %s\n", target->name);
    return 1;
  }
  std::printf("%s: %zu inputs replayed, all checks held\n", target->name, replayed);
  return 0;
}
