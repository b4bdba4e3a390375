#include "cli/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/run/log_analyzer.h"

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
    if (std::strcmp(arg, "--summary") == 0) {
      options->summary = true;
      continue;
    }
    if (std::strcmp(arg, "--strict") == 0) {
      options->strict = true;
      continue;
    }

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
        *error = std::string("--hp-order takes title-handle or handle-title, not '") + value + "'";
        return CliAction::kUsageError;
      }
      continue;
    }
    if (!TakeValue(arg, "--format", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      if (!ParseExportFormat(value, &options->format)) {
        *error = std::string("--format takes text, csv, tsv, json or html, not '") + value + "'";
        return CliAction::kUsageError;
      }
      options->formatGiven = true;
      continue;
    }
    if (!TakeValue(arg, "--encoding", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      if (!ParseLogEncoding(value, &options->logEncoding)) {
        *error = std::string("--encoding takes cp932, utf-8, euc-jp or auto, not '") + value + "'";
        return CliAction::kUsageError;
      }
      continue;
    }
    if (!TakeValue(arg, "--output-encoding", argc, argv, &i, &value, &matched, error))
      return CliAction::kUsageError;
    if (matched) {
      if (!ParseReportEncoding(value, &options->reportEncoding)) {
        *error = std::string("--output-encoding takes cp932 or utf-8, not '") + value + "'";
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
  if (!options->formatGiven) options->format = ExportFormatForPath(options->outputPath.c_str());
  return CliAction::kRun;
}
