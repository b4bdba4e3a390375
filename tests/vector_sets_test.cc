// The choice of the processor's vector set: the widest the processor has
// within a test's limit, where the processor has a set when it has every
// feature the set's target names.
#include "engine/base/vector_sets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const VectorSet kEverySet[] = {VectorSet::kBaseline, VectorSet::kAvx2, VectorSet::kAvx512,
                               VectorSet::kAvx512Vbmi2};

// Under each limit the set in use is the widest at or below it that the
// processor has, and lifting the limit gives the widest of all. Each set's
// target holds the one below it, so a processor that has a set has those
// below it too.
TEST(VectorSets, TheWidestSetTheProcessorHasWithinTheLimitIsUsed) {
  EXPECT_TRUE(ProcessorHas(VectorSet::kBaseline));
  VectorSet widest = VectorSet::kBaseline;
  const VectorSet* below = nullptr;
  for (const VectorSet& set : kEverySet) {
    SCOPED_TRACE(VectorSetName(set));
    if (below != nullptr) {
      const std::string target = VectorSetTarget(set), lower = VectorSetTarget(*below);
      EXPECT_EQ(0, target.compare(0, lower.size(), lower)) << target;
      if (ProcessorHas(set)) {
        EXPECT_TRUE(ProcessorHas(*below));
      }
    }
    below = &set;
    if (ProcessorHas(set)) widest = set;
    LimitVectorSet(set);
    EXPECT_EQ(widest, VectorSetInUse());
  }
  LiftVectorSetLimit();
  EXPECT_EQ(widest, VectorSetInUse());
}

// The processor's flags as the kernel lists them, empty where it lists
// none (on other systems, or other processors).
std::set<std::string> KernelCpuFlags() {
  std::set<std::string> flags;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "flags") != 0 || line.find(':') == std::string::npos) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::string flag;
    while (words >> flag) flags.insert(flag);
    break;
  }
  return flags;
}

// What the processor is asked agrees with the kernel's flags for every
// feature that a set's target names.
TEST(VectorSets, TheProcessorHasASetWhereTheKernelListsEachFeatureOfItsTarget) {
  const std::set<std::string> flags = KernelCpuFlags();
  if (flags.empty()) GTEST_SKIP() << "no processor flags to compare with";
  // The kernel's names, where they differ from the compiler's.
  auto kernelName = [](const std::string& feature) -> std::string {
    if (feature == "bmi") return "bmi1";
    if (feature == "avx512vbmi2") return "avx512_vbmi2";
    return feature;
  };
  for (VectorSet set : kEverySet) {
    std::istringstream target(VectorSetTarget(set));
    bool listed = true;
    std::string feature;
    while (std::getline(target, feature, ',')) listed = listed && flags.count(kernelName(feature));
    EXPECT_EQ(listed, ProcessorHas(set)) << VectorSetName(set) << ": " << VectorSetTarget(set);
  }
}

}  // namespace
