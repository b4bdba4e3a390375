#include "cli/options.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/printable.h"
#include "engine/base/ranking_names.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/id_aliases.h"

// Accepts an optional sign and decimal digits, nothing else, and leaves `*value` untouched on
// failure. The digits are checked by hand because strtoll alone would skip leading blanks. "" and
// "+" fail at the test for an empty rest, "12x" in the digit loop.
bool ParseInt32(const char* text, int* value) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  for (const char* q = p; *q != '\0'; ++q) {
    if (*q < '0' || *q > '9') return false;
  }
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // Two ranges are checked: ERANGE catches what does not fit a long long, the comparisons what
  // does not fit an int. 2147483648 parses without an error and is refused only by v > INT_MAX.
  if (errno == ERANGE || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

namespace {

CliAction Fail(std::string text, std::string* error) {
  *error = std::move(text);
  return CliAction::kUsageError;
}

// A value that the option does not take: "--sort takes messages, bytes or
// lines, not 'size'".
CliAction NotTaken(const char* name, const std::string& taken, const char* value,
                   std::string* error) {
  return Fail(std::string(name) + " takes " + taken + ", not '" + value + "'", error);
}

// The names of `rows` as a message lists them: "messages, bytes or lines".
template <typename Row, size_t N>
std::string ChoiceList(const Row (&rows)[N]) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += rows[i].name;
  }
  return list;
}

// A value named in a table of lower-case names, in whatever letter case
// it was typed (--format HTML, --encoding UTF-8); the message that
// refuses it shows it as typed.
std::string LowerCase(const char* value) {
  std::string lower(value);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

CliAction ShowHelp(const char*, const char*, CliOptions*, std::string*) { return CliAction::kHelp; }

CliAction ShowVersion(const char*, const char*, CliOptions*, std::string*) {
  return CliAction::kVersion;
}

CliAction SetSummary(const char*, const char*, CliOptions* options, std::string*) {
  options->summary = true;
  return CliAction::kRun;
}

CliAction SetStrict(const char*, const char*, CliOptions* options, std::string*) {
  options->strict = true;
  return CliAction::kRun;
}

// KEY=VALUE: one of the settings, by its exact name, to a 32-bit integer.
CliAction SetSetting(const char* name, const char* value, CliOptions* options, std::string* error) {
  const char* eq = std::strchr(value, '=');
  if (eq == nullptr)
    return Fail(std::string(name) + " needs KEY=VALUE, not '" + value + "'", error);
  const std::string key(value, static_cast<size_t>(eq - value));
  const ReportSettingKey* k = FindReportSettingKey(key.c_str());
  if (k == nullptr) return Fail("unknown setting '" + key + "'", error);
  int v;
  if (!ParseInt32(eq + 1, &v)) {
    return Fail(std::string("value of ") + k->name + " is no 32-bit integer: '" + (eq + 1) + "'",
                error);
  }
  options->settings.*k->field = v;
  return CliAction::kRun;
}

CliAction SetSortKey(const char* name, const char* value, CliOptions* options, std::string* error) {
  SortKey key;
  if (!RankingKeyNamed(LowerCase(value).c_str(), &key))
    return NotTaken(name, ChoiceList(kRankingKeyNames), value, error);
  options->settings.Sorttype = SorttypeOf(key);
  return CliAction::kRun;
}

CliAction SetHpOrder(const char* name, const char* value, CliOptions* options, std::string* error) {
  HpOrder order;
  if (!HpOrderNamed(LowerCase(value).c_str(), &order))
    return NotTaken(name, ChoiceList(kHpOrderNames), value, error);
  options->settings.HP_T_H = HpTitleHandleOf(order);
  return CliAction::kRun;
}

CliAction SetFormat(const char* name, const char* value, CliOptions* options, std::string* error) {
  if (!ParseExportFormat(LowerCase(value).c_str(), &options->format))
    return NotTaken(name, "text, csv, tsv, json or html", value, error);
  options->formatGiven = true;
  return CliAction::kRun;
}

CliAction SetLogEncoding(const char* name, const char* value, CliOptions* options,
                         std::string* error) {
  if (!ParseLogEncoding(LowerCase(value).c_str(), &options->logEncoding))
    return NotTaken(name, "cp932, utf-8, euc-jp or auto", value, error);
  return CliAction::kRun;
}

CliAction SetReportEncoding(const char* name, const char* value, CliOptions* options,
                            std::string* error) {
  if (!ParseReportEncoding(LowerCase(value).c_str(), &options->reportEncoding))
    return NotTaken(name, "cp932 or utf-8", value, error);
  options->reportEncodingGiven = true;
  return CliAction::kRun;
}

CliAction SetNoByteOrderMark(const char*, const char*, CliOptions* options, std::string*) {
  options->exportOptions.byteOrderMark = false;
  return CliAction::kRun;
}

CliAction SetTitle(const char* name, const char* value, CliOptions* options, std::string* error) {
  if (*value == '\0') return NotTaken(name, "a text of one character or more", value, error);
  options->exportOptions.title = value;
  return CliAction::kRun;
}

// The HTML page's language, in any letter case.
CliAction SetLanguage(const char* name, const char* value, CliOptions* options,
                      std::string* error) {
  struct Named {
    const char* name;
    PageLanguage language;
  };
  static const Named kLanguages[] = {{"ja", PageLanguage::kJapanese},
                                     {"en", PageLanguage::kEnglish}};
  for (const Named& l : kLanguages) {
    if (strcasecmp(value, l.name) == 0) {
      options->exportOptions.language = l.language;
      return CliAction::kRun;
    }
  }
  return NotTaken(name, ChoiceList(kLanguages), value, error);
}

// --since and --until: a day, a month or a minute (or second) of it, the
// start or the end of the period.
template <BoundEnd kEnd>
CliAction SetBound(const char* name, const char* value, CliOptions* options, std::string* error) {
  const bool start = kEnd == BoundEnd::kStart;
  TimeRequest& t = options->time;
  if (!ParseBound(name, value, kEnd, start ? &t.from : &t.to, error)) return CliAction::kUsageError;
  (start ? t.since : t.until) = true;
  (start ? options->since : options->until) = value;
  return CliAction::kRun;
}

// The periods ranked on their own, in any letter case; a later --by
// replaces an earlier one.
CliAction SetPeriod(const char* name, const char* value, CliOptions* options, std::string* error) {
  struct Named {
    const char* name;
    PeriodKind kind;
  };
  static const Named kPeriods[] = {
      {"day", kPeriodDay}, {"week", kPeriodWeek}, {"month", kPeriodMonth}};
  for (const Named& p : kPeriods) {
    if (strcasecmp(value, p.name) == 0) {
      options->time.periods = p.kind;
      return CliAction::kRun;
    }
  }
  return NotTaken(name, ChoiceList(kPeriods), value, error);
}

CliAction SetPrevious(const char*, const char* value, CliOptions* options, std::string*) {
  options->compare = true;
  options->previousPath = value;
  return CliAction::kRun;
}

CliAction AddAliasFile(const char*, const char* value, CliOptions* options, std::string*) {
  options->aliasFiles.push_back(value);
  return CliAction::kRun;
}

// The ID's bytes as given; the aliases pad it with blanks to 8. An ID
// beyond ASCII is read in the logs' encoding (IdAliases::SetEncoding),
// which a later --encoding may give: its length is checked once the
// options are all read (CheckExcludedIds).
CliAction AddExcludedId(const char* name, const char* value, CliOptions* options,
                        std::string* error) {
  const size_t length = std::strlen(value);
  bool ascii = true;
  for (const char* c = value; *c != '\0'; ++c)
    ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
  // The value is shown as an ID from a file is, never raw. An ID with
  // other bytes is measured once converted, when the encoding is known.
  if (length == 0 || (length > 8 && ascii))
    return Fail(std::string(name) + " takes an ID of 1 to 8 bytes, not " + PrintableText(value),
                error);
  options->excludedIds.push_back(value);
  return CliAction::kRun;
}

// Every excluded ID is 1 to 8 bytes once in CP932.
CliAction CheckExcludedIds(CliOptions* options, std::string* error) {
  IdAliases aliases;
  aliases.SetEncoding(options->logEncoding);
  for (const std::string& id : options->excludedIds) {
    std::string cp932;
    if (!aliases.CommandLineId(id, &cp932) || cp932.size() > 8)
      return Fail("--exclude takes an ID of 1 to 8 bytes, not " + PrintableText(id), error);
  }
  return CliAction::kRun;
}

CliAction SetMaxPosters(const char* name, const char* value, CliOptions* options,
                        std::string* error) {
  int n;
  if (!ParseInt32(value, &n) || n < 1 || n > kLargestPosterTable) {
    return NotTaken(name, "a number from 1 to " + std::to_string(kLargestPosterTable), value,
                    error);
  }
  options->maxPosters = n;
  return CliAction::kRun;
}

}  // namespace

const CliOptionRule kCliOptions[] = {
    {"--help", false, ShowHelp},
    {"-h", false, ShowHelp},
    {"--version", false, ShowVersion},
    {"--summary", false, SetSummary},
    {"--strict", false, SetStrict},
    {"--set", true, SetSetting},
    {"--sort", true, SetSortKey},
    {"--hp-order", true, SetHpOrder},
    {"--format", true, SetFormat},
    {"--encoding", true, SetLogEncoding},
    {"--output-encoding", true, SetReportEncoding},
    {"--no-bom", false, SetNoByteOrderMark},
    {"--title", true, SetTitle},
    {"--lang", true, SetLanguage},
    {"--compare", true, SetPrevious},
    {"--aliases", true, AddAliasFile},
    {"--exclude", true, AddExcludedId},
    {"--max-posters", true, SetMaxPosters},
    {"--since", true, SetBound<BoundEnd::kStart>},
    {"--until", true, SetBound<BoundEnd::kEnd>},
    {"--by", true, SetPeriod},
};
const size_t kCliOptionCount = sizeof kCliOptions / sizeof kCliOptions[0];

namespace {

// The option that `arg` names: exactly, or, for one that takes a value,
// as "--name=VALUE", with `*inlineValue` then pointing past the '='.
const CliOptionRule* FindOption(const char* arg, const char** inlineValue) {
  for (size_t i = 0; i < kCliOptionCount; ++i) {
    const CliOptionRule& rule = kCliOptions[i];
    const size_t n = std::strlen(rule.name);
    if (std::strncmp(arg, rule.name, n) != 0) continue;
    if (arg[n] == '\0') return &rule;
    if (rule.takesValue && arg[n] == '=') {
      *inlineValue = arg + n + 1;
      return &rule;
    }
  }
  return nullptr;
}

// Applies the options in the order given and collects the other
// arguments, in order, into `paths`. "-" alone is a path (standard
// input); after "--" every argument is one.
CliAction ApplyOptions(int argc, const char* const* argv, CliOptions* options,
                       std::vector<std::string>* paths, std::string* error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      paths->push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    const char* value = nullptr;
    const CliOptionRule* rule = FindOption(arg, &value);
    if (rule == nullptr) return Fail(std::string("unknown option '") + arg + "'", error);
    // The next argument is the value whatever it looks like.
    if (rule->takesValue && value == nullptr) {
      if (i + 1 >= argc)
        return Fail(std::string("option '") + rule->name + "' needs a value", error);
      value = argv[++i];
    }
    const CliAction action = rule->apply(rule->name, value, options, error);
    if (action != CliAction::kRun) return action;
  }
  return CliAction::kRun;
}

// The last path is the output, the ones before it the logs, of which one
// at most may be standard input.
bool TakePaths(std::vector<std::string> paths, CliOptions* options, std::string* error) {
  if (paths.size() < 2) {
    *error = paths.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT";
    return false;
  }
  options->outputPath = paths.back();
  paths.pop_back();
  int standardInputs = 0;
  for (const std::string& p : paths) {
    if (p == "-") ++standardInputs;
  }
  if (standardInputs > 1) {
    *error = "standard input ('-') can be read only once";
    return false;
  }
  options->inputPaths = std::move(paths);
  return true;
}

// The choices that the output's format cannot honour are usage errors
// rather than silently dropped: JSON must be UTF-8 and the page declares
// UTF-8, and only the page has a title and words of its own to write in
// English. --output-encoding cp932 writes CSV and TSV in CP932 as the
// engine holds their texts.
CliAction CheckExportChoices(CliOptions* options, std::string* error) {
  const ExportFormat f = options->format;
  const bool cp932 =
      options->reportEncodingGiven && options->reportEncoding == ReportEncoding::kCp932;
  if (cp932 && (f == ExportFormat::kJson || f == ExportFormat::kHtml)) {
    return Fail(std::string("--output-encoding cp932 applies to the text report, CSV and TSV; ") +
                    (f == ExportFormat::kJson ? "JSON" : "the HTML page") + " is always UTF-8",
                error);
  }
  if (!options->exportOptions.title.empty() && f != ExportFormat::kHtml)
    return Fail("--title applies to the HTML page only", error);
  if (options->exportOptions.language == PageLanguage::kEnglish && f != ExportFormat::kHtml)
    return Fail("--lang en applies to the HTML page only", error);
  options->exportOptions.cp932 = cp932 && (f == ExportFormat::kCsv || f == ExportFormat::kTsv);
  return CliAction::kRun;
}

}  // namespace

CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions* options,
                           std::string* error) {
  std::vector<std::string> paths;
  const CliAction action = ApplyOptions(argc, argv, options, &paths, error);
  if (action != CliAction::kRun) return action;
  if (CheckExcludedIds(options, error) != CliAction::kRun) return CliAction::kUsageError;
  if (!TakePaths(std::move(paths), options, error)) return CliAction::kUsageError;
  if (!options->formatGiven) options->format = ExportFormatForPath(options->outputPath.c_str());
  const TimeRequest& t = options->time;
  if (t.since && t.until && t.to < t.from) {
    *error = "--since " + options->since + " is after --until " + options->until;
    return CliAction::kUsageError;
  }
  options->time.views = options->summary;
  return CheckExportChoices(options, error);
}
