// How a fuzz check fails: a message naming the check and the input, then
// abort, which libFuzzer and the replay runner both take for a finding.
#ifndef DOVI_TESTS_FUZZ_CHECK_FAILURE_H
#define DOVI_TESTS_FUZZ_CHECK_FAILURE_H

#include <string>

namespace dovi_fuzz {

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Fail(const char* check, const std::string& what);

}  // namespace dovi_fuzz

// Every check names itself through a local kCheck.
#define EXPECT(cond, ...)                                                                    \
  do {                                                                                       \
    if (!(cond)) ::dovi_fuzz::Fail(kCheck, #cond " -- " + ::dovi_fuzz::Format(__VA_ARGS__)); \
  } while (0)

#endif  // DOVI_TESTS_FUZZ_CHECK_FAILURE_H
