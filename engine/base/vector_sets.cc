#include "engine/base/vector_sets.h"

#include <cstddef>
#include <cstring>

// The C library has asked the processor at the program's start, and says
// which features the processor and the system both support: asking again
// through the compiler's run-time costs a dozen CPUID instructions, each a
// trip to the hypervisor in a virtual machine, at every start.
#if defined(DOVI_HAVE_AVX2_PATH) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is C, whose _Bool clang's C++ does not know.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define DOVI_FEATURES_FROM_LIBC 1
#endif
#endif

namespace {

struct SetEntry {
  VectorSet set;
  const char* name;
  const char* target;
};

// Best first: the first the processor has is used.
constexpr SetEntry kSets[] = {
    {VectorSet::kAvx512Vbmi2, "Avx512Vbmi2", DOVI_AVX512_VBMI2_TARGET},
    {VectorSet::kAvx512, "Avx512", DOVI_AVX512_TARGET},
    {VectorSet::kAvx2, "Avx2", DOVI_AVX2_TARGET},
    {VectorSet::kBaseline, "Baseline", ""},
};
constexpr size_t kSetCount = sizeof kSets / sizeof kSets[0];

size_t IndexOf(VectorSet set) {
  size_t i = 0;
  while (i + 1 < kSetCount && kSets[i].set != set) ++i;
  return i;
}

// Whether the processor has the feature named by the `n` bytes at `name`;
// false for a name not listed here, so that a set whose target names a
// feature nobody asks about is never chosen.
bool HasFeature(const char* name, size_t n) {
#if defined(DOVI_HAVE_AVX2_PATH)
  struct Feature {
    const char* name;
    bool has;
  };
#if defined(DOVI_FEATURES_FROM_LIBC)
  static const Feature kFeatures[] = {
      {"avx2", CPU_FEATURE_ACTIVE(AVX2)},         {"popcnt", CPU_FEATURE_ACTIVE(POPCNT)},
      {"avx512f", CPU_FEATURE_ACTIVE(AVX512F)},   {"avx512bw", CPU_FEATURE_ACTIVE(AVX512BW)},
      {"bmi", CPU_FEATURE_ACTIVE(BMI1)},          {"bmi2", CPU_FEATURE_ACTIVE(BMI2)},
      {"avx512vl", CPU_FEATURE_ACTIVE(AVX512VL)}, {"avx512vbmi2", CPU_FEATURE_ACTIVE(AVX512_VBMI2)},
  };
#else
  // __builtin_cpu_supports takes only a literal.
  static const Feature kFeatures[] = {
      {"avx2", __builtin_cpu_supports("avx2") != 0},
      {"popcnt", __builtin_cpu_supports("popcnt") != 0},
      {"avx512f", __builtin_cpu_supports("avx512f") != 0},
      {"avx512bw", __builtin_cpu_supports("avx512bw") != 0},
      {"bmi", __builtin_cpu_supports("bmi") != 0},
      {"bmi2", __builtin_cpu_supports("bmi2") != 0},
      {"avx512vl", __builtin_cpu_supports("avx512vl") != 0},
      {"avx512vbmi2", __builtin_cpu_supports("avx512vbmi2") != 0},
  };
#endif
  for (const Feature& f : kFeatures) {
    if (std::strlen(f.name) == n && std::memcmp(f.name, name, n) == 0) return f.has;
  }
#else
  (void)name;
  (void)n;
#endif
  return false;
}

// Whether the processor has each set, in the order of kSets; asked once.
struct Answers {
  bool has[kSetCount];
};
const Answers& ProcessorAnswers() {
  static const Answers answers = [] {
#if defined(DOVI_HAVE_AVX2_PATH) && !defined(DOVI_FEATURES_FROM_LIBC)
    __builtin_cpu_init();
#endif
    Answers a{};
    for (size_t i = 0; i < kSetCount; ++i) {
      bool all = true;
      for (const char* p = kSets[i].target; *p != '\0' && all;) {
        const size_t n = std::strcspn(p, ",");
        all = HasFeature(p, n);
        p += p[n] == ',' ? n + 1 : n;
      }
      a.has[i] = all;
    }
    return a;
  }();
  return answers;
}

// The best set at or below `limit` that the processor has.
VectorSet Choose(VectorSet limit) {
  for (size_t i = 0; i < kSetCount; ++i) {
    if (kSets[i].set <= limit && ProcessorAnswers().has[i]) return kSets[i].set;
  }
  return VectorSet::kBaseline;
}

VectorSet& Chosen() {
  static VectorSet chosen = Choose(kSets[0].set);
  return chosen;
}

}  // namespace

VectorSet VectorSetInUse() { return Chosen(); }

bool ProcessorHas(VectorSet set) { return ProcessorAnswers().has[IndexOf(set)]; }

void LimitVectorSet(VectorSet set) { Chosen() = Choose(set); }

void LiftVectorSetLimit() { Chosen() = Choose(kSets[0].set); }

const char* VectorSetName(VectorSet set) { return kSets[IndexOf(set)].name; }

const char* VectorSetTarget(VectorSet set) { return kSets[IndexOf(set)].target; }
