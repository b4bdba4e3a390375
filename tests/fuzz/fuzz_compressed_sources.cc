// libFuzzer entry point; the check itself is in input_checks.cc.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovi_fuzz::CheckCompressedSources(data, size);
  return 0;
}
