/*
 * Hands out the smallest of the picked piece, the caller's room and the bytes left, then 0 or -1
 * on each read once the string is used up.
 */
#include "tests/support/chopped_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

ChoppedSource::ChoppedSource(std::string bytes, PieceSize pieceSize, End end)
    : bytes_(std::move(bytes)), pieceSize_(std::move(pieceSize)), end_(end) {}

long ChoppedSource::Read(char* out, size_t size) {
  if (offset_ == bytes_.size()) return end_ == End::kReadError ? -1 : 0;
  const size_t n = std::min({pieceSize_(offset_), size, bytes_.size() - offset_});
  std::memcpy(out, bytes_.data() + offset_, n);
  offset_ += n;
  return static_cast<long>(n);
}
