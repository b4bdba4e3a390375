// A byte source over a string that hands out its bytes in pieces of the
// sizes a function picks, so that the reader above it meets every
// boundary: a CR LF or a character cut between two reads, a read of one
// byte, a buffer filled to its end. At the end it gives 0, or fails as a
// read error would.
#ifndef DOVI_TESTS_SUPPORT_CHOPPED_SOURCE_H
#define DOVI_TESTS_SUPPORT_CHOPPED_SOURCE_H

#include <cstddef>
#include <functional>
#include <string>

#include "engine/base/byte_source.h"

class ChoppedSource : public ByteSource {
 public:
  // The size of the next piece (at least 1), given the offset of the
  // first byte not yet handed out; a read gives no more than the room it
  // is given and the bytes left.
  using PieceSize = std::function<size_t(size_t offset)>;
  enum class End { kEnd, kReadError };

  ChoppedSource(std::string bytes, PieceSize pieceSize, End end = End::kEnd);
  long Read(char* out, size_t size) override;

 private:
  std::string bytes_;
  PieceSize pieceSize_;
  End end_;
  size_t offset_ = 0;
};

#endif  // DOVI_TESTS_SUPPORT_CHOPPED_SOURCE_H
