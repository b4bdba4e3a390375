#include "cli/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/log_analyzer.h"

const char kCliUsage[] =
    "Usage: dovi-cli [OPTION]... INPUT... OUTPUT\n"
    "Rank the posters of the message logs INPUT by how much they wrote and\n"
    "write the report, in Shift-JIS, to OUTPUT. Several logs are read in the\n"
    "order given as one log; \"-\" reads standard input, and a log whose name\n"
    "ends in .gz or .xz is decompressed as it is read.\n"
    "\n"
    "  --set KEY=VALUE     set one setting to a 32-bit integer; KEY is one of\n"
    "                      OutLast1 OutLast2 OutTimes1 OutTimes2 OutBytes1\n"
    "                      OutBytes2 OutBytes3 OutLines1 OutLines2 OutLines3\n"
    "                      OutPer Sorttype HP_colon HP_T_H\n"
    "  --sort messages|bytes|lines\n"
    "                      rank by messages, bytes or lines (Sorttype 0, 1, 2)\n"
    "  --hp-order title-handle|handle-title\n"
    "                      order of title and handle around the slash of HP\n"
    "                      headers (HP_T_H 1 or 0)\n"
    "  --compare PREVIOUS  compare with the report PREVIOUS of an earlier run\n"
    "  --aliases FILE      merge the IDs of one person into one poster and\n"
    "                      exclude IDs, as FILE says (format in the README);\n"
    "                      several files are read in order as one\n"
    "  --exclude ID        count none of the messages of ID (repeatable)\n"
    "  --max-posters N     let the poster table and the previous report's\n"
    "                      table hold N posters (default 1025, at most\n"
    "                      100000000)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Settings start at the program's defaults; options apply in the order\n"
    "given. Exit status: 0 the report was written, 1 the run stopped (the\n"
    "reason is printed), 2 the command line or the aliases were wrong.\n";

bool ParseInt32(const char* text, int* value) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  for (const char* q = p; *q != '\0'; ++q) {
    if (*q < '0' || *q > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno == ERANGE || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

namespace {

// Splits "--name=value" or takes the value from the next argument.
bool TakeValue(const char* arg, const char* name, int argc, const char* const* argv, int* i,
               const char** value, bool* matched, std::string* error) {
  size_t n = std::strlen(name);
  *matched = false;
  if (std::strncmp(arg, name, n) != 0) return true;
  if (arg[n] == '=') {
    *matched = true;
    *value = arg + n + 1;
    return true;
  }
  if (arg[n] != '\0') return true;
  *matched = true;
  if (*i + 1 >= argc) {
    *error = std::string("option '") + name + "' needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

}  // namespace

CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions* options,
                           std::string* error) {
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      paths.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return CliAction::kHelp;
    if (std::strcmp(arg, "--version") == 0) return CliAction::kVersion;

    const char* value = nullptr;
    bool matched = false;
    if (!TakeValue(arg, "--set", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      const char* eq = std::strchr(value, '=');
      if (eq == nullptr) {
        *error = std::string("--set needs KEY=VALUE, not '") + value + "'";
        return CliAction::kUsageError;
      }
      std::string key(value, static_cast<size_t>(eq - value));
      const ReportSettingKey* k = FindReportSettingKey(key.c_str());
      if (k == nullptr) {
        *error = "unknown setting '" + key + "'";
        return CliAction::kUsageError;
      }
      int v;
      if (!ParseInt32(eq + 1, &v)) {
        *error = std::string("value of ") + k->name + " is no 32-bit integer: '" + (eq + 1) + "'";
        return CliAction::kUsageError;
      }
      options->settings.*k->field = v;
      continue;
    }
    if (!TakeValue(arg, "--sort", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      if (std::strcmp(value, "messages") == 0) {
        options->settings.Sorttype = SorttypeOf(SortKey::kMessages);
      } else if (std::strcmp(value, "bytes") == 0) {
        options->settings.Sorttype = SorttypeOf(SortKey::kBytes);
      } else if (std::strcmp(value, "lines") == 0) {
        options->settings.Sorttype = SorttypeOf(SortKey::kLines);
      } else {
        *error = std::string("--sort takes messages, bytes or lines, not '") + value + "'";
        return CliAction::kUsageError;
      }
      continue;
    }
    if (!TakeValue(arg, "--hp-order", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      if (std::strcmp(value, "title-handle") == 0) {
        options->settings.HP_T_H = 1;
      } else if (std::strcmp(value, "handle-title") == 0) {
        options->settings.HP_T_H = 0;
      } else {
        *error =
            std::string("--hp-order takes title-handle or handle-title, not '") + value + "'";
        return CliAction::kUsageError;
      }
      continue;
    }
    if (!TakeValue(arg, "--compare", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      options->compare = true;
      options->previousPath = value;
      continue;
    }
    if (!TakeValue(arg, "--aliases", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      options->aliasFiles.push_back(value);
      continue;
    }
    if (!TakeValue(arg, "--exclude", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      // The ID's bytes as given, padded with blanks to 8.
      const size_t length = std::strlen(value);
      if (length == 0 || length > 8) {
        *error = std::string("--exclude takes an ID of 1 to 8 bytes, not '") + value + "'";
        return CliAction::kUsageError;
      }
      options->excludedIds.push_back(value);
      continue;
    }
    if (!TakeValue(arg, "--max-posters", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      int n;
      if (!ParseInt32(value, &n) || n < 1 || n > kLargestPosterTable) {
        *error = std::string("--max-posters takes a number from 1 to ") +
                 std::to_string(kLargestPosterTable) + ", not '" + value + "'";
        return CliAction::kUsageError;
      }
      options->maxPosters = n;
      continue;
    }
    *error = std::string("unknown option '") + arg + "'";
    return CliAction::kUsageError;
  }
  if (paths.size() < 2) {
    *error = paths.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT";
    return CliAction::kUsageError;
  }
  options->outputPath = paths.back();
  paths.pop_back();
  int standardInputs = 0;
  for (const std::string& p : paths) {
    if (p == "-") ++standardInputs;
  }
  if (standardInputs > 1) {
    *error = "standard input ('-') can be read only once";
    return CliAction::kUsageError;
  }
  options->inputPaths = std::move(paths);
  return CliAction::kRun;
}
