// The text-mode input stream against a plain model of the text view: CR LF as
// LF, 1A as the end, chunks as fgets cuts them, across buffer refills.
#include "engine/reading/text_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "engine/reading/body_skipper.h"
#include "engine/run/log_analyzer.h"
#include "tests/engine_fixture.h"
#include "tests/support/chopped_source.h"
#include "tests/support/reference_model.h"

namespace {

// The chunks fgets(buffer, size) would return on the text view of `raw`.
std::vector<std::string> ModelChunks(const std::string& raw, int size) {
  return reference::ModelChunks(raw, static_cast<size_t>(size - 1));
}

// Random text of at least `length` bytes: CR LF pairs, runs of up to 199
// bytes, single bytes of `alphabet`, and with `digitLines` pieces that
// begin with a digit and are long enough to be headers.
template <size_t N>
std::string RandomText(std::mt19937& rng, const char (&alphabet)[N], size_t length,
                       bool digitLines) {
  std::string raw;
  const unsigned kinds = digitLines ? 5 : 4;
  while (raw.size() < length) {
    const unsigned kind = static_cast<unsigned>(rng() % kinds);
    if (kind == 0)
      raw += "\r\n";
    else if (kind == 1)
      raw += std::string(rng() % 200, 'L');
    else if (digitLines && kind == 2)
      raw += "1" + std::string(30 + rng() % 60, 'D');
    else
      raw += alphabet[rng() % N];
  }
  return raw;
}

std::vector<std::string> StreamChunks(const std::string& path, int size) {
  TextInputStream in;
  EXPECT_TRUE(in.Open(path.c_str()));
  std::vector<std::string> chunks;
  std::vector<char> buffer(static_cast<size_t>(size) + 8, '\x55');
  for (;;) {
    int n = in.ReadChunk(buffer.data(), size);
    if (n == 0) break;
    EXPECT_EQ('\0', buffer[static_cast<size_t>(n)]);
    chunks.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
  EXPECT_FALSE(in.Failed());
  return chunks;
}

TEST(TextInputStream, MatchesTheTextViewAcrossRefills) {
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\n', '\0', '\x81', 'x', 'y', 'z'};
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    // Long enough to cross the stream's buffer several times, with line
    // ends of every kind landing on the refill boundaries.
    const size_t kBuffer = TextInputStream::kWholeFileBuffer;
    size_t length = 2 * kBuffer + rng() % kBuffer;
    std::string raw = RandomText(rng, alphabet, length, false);
    if (round % 5 == 4) raw.insert(rng() % raw.size(), 1, '\x1A');
    std::string path = dir.Write("f" + std::to_string(round), raw);
    for (int size : {81, 200, 2}) {
      SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(size));
      std::vector<std::string> want = ModelChunks(raw, size);
      std::vector<std::string> got = StreamChunks(path, size);
      ASSERT_EQ(want.size(), got.size());
      for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], got[i]) << "chunk " << i;
    }
  }
}

// SkipChunk passes over exactly the chunk ReadChunk would return: reading
// every other chunk gives every other chunk of the model.
TEST(TextInputStream, SkipChunkPassesOverOneChunk) {
  std::mt19937 rng(11);
  const char alphabet[] = {'a', '\r', '\n', '\n', '\0', '\x81', 'x'};
  TempDir dir;
  for (int round = 0; round < 10; ++round) {
    size_t length = 2 * TextInputStream::kWholeFileBuffer + rng() % 10000;
    std::string raw = RandomText(rng, alphabet, length, false);
    std::string path = dir.Write("f" + std::to_string(round), raw);
    for (int size : {81, 2}) {
      SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(size));
      std::vector<std::string> want = ModelChunks(raw, size);
      TextInputStream in;
      ASSERT_TRUE(in.Open(path.c_str()));
      std::vector<char> buffer(static_cast<size_t>(size));
      for (size_t i = 0; i < want.size(); i += 2) {
        int n = in.ReadChunk(buffer.data(), size);
        ASSERT_EQ(want[i], std::string(buffer.data(), static_cast<size_t>(n))) << "chunk " << i;
        in.SkipChunk(size);
      }
      EXPECT_EQ(0, in.ReadChunk(buffer.data(), size));
    }
  }
}

// The body-line skipper passes over whole chunks of the model, counting
// them and their counted lengths, and then returns the next chunk of the
// model with its counted length, which ends at its first NUL; with every
// set of masks this processor has.
TEST(BodySkipper, FollowsTheModel) {
  std::mt19937 rng(13);
  const char alphabet[] = {'a', '\r', '\n', '\n', '\0', '\x81', '4', '7', 'x'};
  TempDir dir;
  for (int round = 0; round < 10; ++round) {
    size_t length = 2 * TextInputStream::kWholeFileBuffer + rng() % 10000;
    std::string raw = RandomText(rng, alphabet, length, true);
    // The skipper finds a 1A in its blocks, anywhere in a read.
    if (round % 3 == 2) raw[rng() % raw.size()] = '\x1A';
    std::string path = dir.Write("f" + std::to_string(round), raw);
    // The widest set reads as kAvx512 does.
    for (VectorSet set : {VectorSet::kAvx512, VectorSet::kAvx2, VectorSet::kBaseline}) {
      LimitVectorSet(set);
      if (VectorSetInUse() != set) continue;
      SCOPED_TRACE("round " + std::to_string(round) + " with masks " + VectorSetName(set));
      const int size = kLineBufferSize;
      std::vector<std::string> want = ModelChunks(raw, size);
      TextInputStream in;
      ASSERT_TRUE(in.Open(path.c_str()));
      std::vector<char> buffer(kChunkBufferSize);
      size_t i = 0;
      int stops = 0;
      BodyScanState state;
      for (;;) {
        int64_t chunks = 0, bytes = 0;
        size_t counted = 99;
        int skip = 0;
        int n = SkipBodyThenReadChunk(in, buffer.data(), buffer.size(), &skip, &state, &chunks,
                                      &bytes, &counted);
        int64_t wantBytes = 0;
        for (int64_t k = 0; k < chunks; ++k, ++i) {
          ASSERT_LT(i, want.size());
          wantBytes += static_cast<int64_t>(std::strlen(want[i].c_str()));
        }
        ASSERT_EQ(wantBytes, bytes) << "before chunk " << i;
        if (n == 0) break;
        ASSERT_LT(i, want.size());
        ASSERT_EQ(want[i], std::string(buffer.data(), static_cast<size_t>(n))) << "chunk " << i;
        EXPECT_EQ('\0', buffer[static_cast<size_t>(n)]);
        EXPECT_EQ(std::strlen(want[i].c_str()), counted) << "chunk " << i;
        ++i;
        ++stops;
      }
      EXPECT_EQ(want.size(), i);
      EXPECT_GT(stops, 100);
      LiftVectorSetLimit();
    }
  }
}

TEST(TextInputStream, ReadsASourceAsItReadsAFile) {
  std::mt19937 rng(77);
  std::string raw;
  const char pieces[][8] = {"ab", "\r\n", "\r", "\n", "1234567", "\x81\x40"};
  while (raw.size() < 5000) raw += pieces[rng() % 6];
  const std::string withEnd = raw + "\x1A" + "after";
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing source" : "source");
    // A few bytes at a time, so that CR LF pairs and chunks are split
    // across reads, then the end or a read error.
    ChoppedSource source(
        fail ? raw : withEnd, [](size_t offset) { return 1 + (offset * 7 + 3) % 9; },
        fail ? ChoppedSource::End::kReadError : ChoppedSource::End::kEnd);
    TextInputStream in;
    in.OpenSource(&source);
    std::vector<std::string> want = ModelChunks(withEnd, 81);
    std::vector<char> buffer(81);
    size_t i = 0;
    for (int n; (n = in.ReadChunk(buffer.data(), 81)) > 0; ++i) {
      ASSERT_LT(i, want.size());
      EXPECT_EQ(want[i], std::string(buffer.data(), static_cast<size_t>(n))) << "chunk " << i;
    }
    EXPECT_EQ(want.size(), i);
    EXPECT_EQ(fail, in.Failed());
  }
}

// A source that fails if it is read again once it has handed out a 1A.
class EndsAtOneA : public ByteSource {
 public:
  EndsAtOneA(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  long Read(char* out, size_t size) override {
    if (handedOutEnd_) return -1;
    size_t n = step_ < size ? step_ : size;
    if (n > bytes_.size() - pos_) n = bytes_.size() - pos_;
    std::memcpy(out, bytes_.data() + pos_, n);
    handedOutEnd_ = std::memchr(bytes_.data() + pos_, '\x1A', n) != nullptr;
    pos_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  size_t step_;
  bool handedOutEnd_ = false;
};

// The skipper reads without searching each read for a 1A, as it finds one
// in its own blocks; the stream still never asks for more past a 1A it
// holds, wherever in a read the 1A falls, as a pipe whose writer goes on
// would then keep the reading waiting.
TEST(TextInputStream, ReadsNothingPastAOneA) {
  std::string body;
  for (int i = 0; body.size() < 200000; ++i)
    body += std::string(static_cast<size_t>(i % 97), 'b') + "\r\n";
  for (size_t at : {size_t{0}, size_t{5}, size_t{63}, size_t{64}, size_t{130}, size_t{65535},
                    size_t{65536}, size_t{100000}, body.size() - 1}) {
    for (size_t step : {size_t{7}, size_t{4096}, size_t{65536}}) {
      SCOPED_TRACE("1A at " + std::to_string(at) + ", reads of " + std::to_string(step));
      std::string raw = body;
      raw[at] = '\x1A';
      EndsAtOneA source(raw, step);
      TextInputStream in;
      in.OpenSource(&source);
      std::vector<char> buffer(kChunkBufferSize);
      BodyScanState state;
      int64_t chunks = 0, bytes = 0;
      size_t counted;
      int skip = 0;
      for (int n; (n = SkipBodyThenReadChunk(in, buffer.data(), buffer.size(), &skip, &state,
                                             &chunks, &bytes, &counted)) > 0;) {
        ++chunks;
        bytes += n;
      }
      EXPECT_FALSE(in.Failed());
      EXPECT_TRUE(in.EndedEarly());
      // Every chunk of the text before the 1A, and nothing after it.
      const std::vector<std::string> want = ModelChunks(raw.substr(0, at), kLineBufferSize);
      int64_t wantBytes = 0;
      for (const std::string& chunk : want) wantBytes += static_cast<int64_t>(chunk.size());
      EXPECT_EQ(static_cast<int64_t>(want.size()), chunks);
      EXPECT_EQ(wantBytes, bytes);
    }
  }
}

TEST(TextInputStream, RefusesDirectories) {
  TempDir dir;
  TextInputStream in;
  EXPECT_FALSE(in.Open(dir.path().c_str()));
  EXPECT_FALSE(in.Open(dir.File("missing").c_str()));
}

}  // namespace
