// The period the window's runs count: the texts of its two ends as the
// Options dialog takes them and the profile keeps them, each empty for an
// end left open, in the forms dovi-cli's --since and --until take, and
// the engine's request made of them.
#ifndef DOVI_UI_RUN_PERIOD_H
#define DOVI_UI_RUN_PERIOD_H

#include <string>

#include "engine/time/run_times.h"
#include "framework/cstring.h"

struct RunPeriod {
  CString since;
  CString until;

  friend bool operator==(const RunPeriod& a, const RunPeriod& b) {
    return a.since == b.since && a.until == b.until;
  }
  friend bool operator!=(const RunPeriod& a, const RunPeriod& b) { return !(a == b); }
};

// What keeps a period from being counted.
enum class PeriodFault {
  kNone,
  kSince,  // the start is no date
  kUntil,  // the end is no date
  kOrder,  // the start lies after the end
};

// A box's text as a bound is read from it: full-width digits, letters and
// signs, which a Japanese input method types as readily as ASCII, made
// ASCII, and the blanks around it taken off.
CString NormalizedBound(const CString& text);

// Sets the period of `request` from `period`, its texts taken as they
// stand; the other fields of `request` are left alone. On a fault
// `request` is left as it was.
PeriodFault SetPeriodRequest(const RunPeriod& period, TimeRequest* request);

// What the user is told of `fault` (UTF-8): the box, what it holds and the
// forms it takes, or both ends for a start after the end.
std::string PeriodFaultMessage(PeriodFault fault, const RunPeriod& period);

#endif  // DOVI_UI_RUN_PERIOD_H
