// What dovi-cli says about itself: the help text, the version line, and
// the message of a wrong command line.
#ifndef DOVI_CLI_USAGE_H
#define DOVI_CLI_USAGE_H

#include <string>

extern const char kCliUsage[];

// --help and --version: their text on standard output; the exit status,
// 1 when standard output did not take all of it.
int PrintHelp();
int PrintVersion();

// A usage error: what was wrong and where to read more, on standard
// error; the exit status of a wrong command line.
int PrintUsageError(const std::string& error);

#endif  // DOVI_CLI_USAGE_H
