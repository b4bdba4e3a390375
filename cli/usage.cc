/*
 * Holds the help text and prints the program's answers about itself, each printing function
 * returning the exit status that goes with what it printed. Help and version text go to standard
 * output and both end in one shared check, which flushes the stream and turns a failed write into
 * status 1. A usage error goes to standard error instead and skips that check, since its status is
 * 2 whether or not the message gets out.
 */
#include "cli/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/version.h"

const char kCliUsage[] =
    "Usage: dovi-cli [OPTION]... INPUT... OUTPUT\n"
    "Rank the posters of the message logs INPUT by how much they wrote and\n"
    "write the report, in Shift-JIS unless told otherwise, to OUTPUT.\n"
    "Several logs are read in the order given as one log; \"-\" reads\n"
    "standard input, and a log whose name ends in .gz or .xz is decompressed\n"
    "as it is read. An OUTPUT of \"-\" writes standard output.\n"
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
    "                      (CP932 or UTF-8, as its content shows)\n"
    "  --format text|csv|tsv|json|html\n"
    "                      write the text report (the default) or an export in\n"
    "                      UTF-8; without --format an OUTPUT ending in .csv,\n"
    "                      .tsv, .json, .html or .htm chooses that format\n"
    "  --no-bom            write UTF-8 CSV and TSV without the byte-order mark\n"
    "                      that they begin with otherwise\n"
    "  --title TEXT        the HTML page's title and heading, in place of the\n"
    "                      logs' names\n"
    "  --lang ja|en        the HTML page's language: Japanese (the default) or\n"
    "                      English\n"
    "  --since DATE        count only the messages whose header date is DATE or\n"
    "                      later: 2026-12-01, 2026-12 (from its first day),\n"
    "                      2026-12-01T08:00 or 2026-12-01T08:00:00\n"
    "  --until DATE        count only those dated DATE or earlier, DATE counted\n"
    "                      whole: 2026-12-31 up to its last second, 2026-12 up\n"
    "                      to the month's end; messages without a date are not\n"
    "                      counted with --since or --until (a warning says how\n"
    "                      many)\n"
    "  --by day|week|month\n"
    "                      besides the whole run, rank each day, ISO week or\n"
    "                      month on its own in the exports (the HTML page\n"
    "                      shows each with its ranks' changes)\n"
    "  --summary           print what the run found on standard error, the\n"
    "                      span of the headers' dates included\n"
    "  --strict            fail (exit status 3) on every warning\n"
    "  --encoding cp932|utf-8|euc-jp|auto\n"
    "                      the logs' encoding (default cp932); each log is\n"
    "                      converted to CP932 as it is read, and a character\n"
    "                      that CP932 cannot hold, or an invalid byte\n"
    "                      sequence, counts as 〓; auto reads a log as UTF-8\n"
    "                      when it begins with a byte-order mark or its first\n"
    "                      MiB is valid UTF-8 with multi-byte text, as EUC-JP\n"
    "                      when that is valid EUC-JP with hiragana (at least 4,\n"
    "                      and one character in 8), else cp932; a log read as\n"
    "                      cp932 that looks like either is warned of; the\n"
    "                      aliases and --exclude IDs are read in it too\n"
    "  --output-encoding cp932|utf-8\n"
    "                      the text report's encoding (default cp932); cp932\n"
    "                      also writes CSV and TSV in Shift-JIS (they are UTF-8\n"
    "                      otherwise); JSON and HTML are always UTF-8\n"
    "  --aliases FILE      merge the IDs of one person into one poster and\n"
    "                      exclude IDs, as FILE says (format in man dovi-cli);\n"
    "                      several files are read in order as one; a rule\n"
    "                      whose ID no log has is warned of\n"
    "  --exclude ID        count none of the messages of ID (repeatable)\n"
    "  --max-posters N     let the poster table and the previous report's\n"
    "                      table hold N posters (default 1025, at most\n"
    "                      100000000)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Settings start at the program's defaults; options apply in the order\n"
    "given, and their values in any letter case. Exit status: 0 the report\n"
    "was written, 1 the run stopped (the reason is printed), 2 the command\n"
    "line or the aliases were wrong, 3 the report was written with a warning\n"
    "and --strict was given.\n";

namespace {

// The text of --help and --version is their whole result: when standard
// output does not take all of it, say so and fail.
int FinishStdout() {
  // A successful flush leaves errno as it was, so clearing it first keeps an unrelated earlier
  // error out of the message below.
  errno = 0;
  // Both tests are needed. Buffered text may meet a full disk only at the flush, while a write
  // that failed earlier can leave nothing to flush, so that fflush succeeds and only the stream's
  // error flag still tells.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // Copied at once, because the fprintf that follows may itself change errno.
  int error = errno;
  // With ENOSPC the line ends in ": " and the system's reason; when only the error flag was set,
  // errno is still 0 and the line stops after "standard output".
  std::fprintf(stderr, "dovi-cli: cannot write to standard output%s%s\n", error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
  return 1;
}

}  // namespace

// The result of fputs goes unchecked because a failed write sets the stream's error flag, which
// FinishStdout reads.
int PrintHelp() {
  // Written with fputs, not as a printf format, so a percent sign added to the help text would
  // print as it stands.
  std::fputs(kCliUsage, stdout);
  return FinishStdout();
}

// Prints "dovi-cli 1.30" from the same constant that the text report's first line carries, so the
// two agree.
int PrintVersion() {
  std::printf("dovi-cli %s\n", kDoviVersion);
  return FinishStdout();
}

// `error` comes without the program's name or a final newline, as both are added here. It is
// passed as an argument and not as the format, so a percent sign quoted from the command line
// prints unchanged.
int PrintUsageError(const std::string& error) {
  std::fprintf(stderr, "dovi-cli: %s\nTry 'dovi-cli --help' for more information.\n",
               error.c_str());
  // Differs from 1 (the run stopped) and 3 (a warning under --strict), so a script can tell a
  // mistyped command from a failed run.
  return 2;
}
