// Prints which vector set the engine's reading loop and its UTF-8 and
// EUC-JP block steps run on this processor, as the engine itself chooses
// them: "reading avx512 decoding avx2". Run under valgrind it says which
// code valgrind counts, as valgrind shows the program a processor of its
// own.
#include <cstdio>

#include "engine/inputs/cp932_blocks.h"
#include "engine/reading/body_skipper.h"

namespace {

const char* Name(VectorSet set) {
  switch (set) {
    case VectorSet::kAvx512: return "avx512";
    case VectorSet::kAvx2: return "avx2";
    case VectorSet::kBaseline: break;
  }
  return "baseline";
}

}  // namespace

int main() {
  std::printf("reading %s decoding %s\n", Name(BodyScanInUse()), Name(DecodeBlocksInUse()));
  return 0;
}
