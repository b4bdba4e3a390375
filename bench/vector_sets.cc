// Prints which vector set the engine's reading loop and its UTF-8 and
// EUC-JP block steps run on this processor, as the engine itself chooses
// them: "reading avx512 decoding avx2". Run under valgrind it says which
// code valgrind counts, as valgrind shows the program a processor of its
// own.
#include "engine/base/vector_sets.h"

#include <cstdio>

int main() {
  const VectorSet set = VectorSetInUse();
  // The reading's best is AVX-512 with F and BW; the decoder packs whole
  // blocks with AVX-512 only where VBMI2 is there too, and takes its AVX2
  // steps on the sets between.
  const char* reading = set >= VectorSet::kAvx512 ? "avx512"
                        : set == VectorSet::kAvx2 ? "avx2"
                                                  : "baseline";
  const char* decoding = set == VectorSet::kAvx512Vbmi2 ? "avx512"
                         : set >= VectorSet::kAvx2      ? "avx2"
                                                        : "baseline";
  std::printf("reading %s decoding %s\n", reading, decoding);
  return 0;
}
