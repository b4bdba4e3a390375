// The instruction sets the fast paths are compiled for, and the one choice
// among them that the process makes. The sets are listed best first, each
// holding the one after it; the first whose features the processor has is
// the one every fast path takes: the body-line skipper, the header tests
// and the decoder's block steps. A function compiled for a set carries the
// set's target string, which says what the compiler may use, and the
// processor is asked for exactly the features that string names. Only x86
// built with GCC or Clang has sets beyond the baseline.
#ifndef DOVI_ENGINE_BASE_VECTOR_SETS_H
#define DOVI_ENGINE_BASE_VECTOR_SETS_H

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DOVI_HAVE_AVX2_PATH 1
#endif

// Each set's target string, for __attribute__((target(...))): the one of
// the set below it and more. Macros, since the attribute wants a literal.
#define DOVI_AVX2_TARGET "avx2,popcnt"
#define DOVI_AVX512_TARGET DOVI_AVX2_TARGET ",avx512f,avx512bw,bmi,bmi2"
#define DOVI_AVX512_VBMI2_TARGET DOVI_AVX512_TARGET ",avx512vl,avx512vbmi2"

// From the least to the most.
enum class VectorSet {
  kBaseline,     // what the whole build is compiled for (SSE2 on x86-64)
  kAvx2,         // 32-byte compares
  kAvx512,       // 64-byte compares straight to bit masks: the reading's best
  kAvx512Vbmi2,  // and the compress and the 128-bit forms that the decoder
                 // packs whole blocks of UTF-8 with
};

// The set the fast paths use: the best the processor has, or the best
// that a test's limit leaves. Chosen once.
VectorSet VectorSetInUse();

// Whether the processor has every feature the set's target names.
bool ProcessorHas(VectorSet set);

// Makes VectorSetInUse choose among `set` and the sets below it, so that
// tests cover the paths other processors take; LiftVectorSetLimit lets it
// choose among all of them again.
void LimitVectorSet(VectorSet set);
void LiftVectorSetLimit();

// The set's name, letters and digits only ("Avx512"), and its target
// string ("" for the baseline).
const char* VectorSetName(VectorSet set);
const char* VectorSetTarget(VectorSet set);

#endif  // DOVI_ENGINE_BASE_VECTOR_SETS_H
