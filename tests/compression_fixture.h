// Compressed fixtures: text as gzip or xz writes it, made with the
// libraries themselves, and an xz stream that declares a larger dictionary
// than it uses.
#ifndef DOVI_TESTS_COMPRESSION_FIXTURE_H
#define DOVI_TESTS_COMPRESSION_FIXTURE_H

#include <cstdint>
#include <string>

// One gzip member of `data`.
std::string Gzip(const std::string& data);
// One xz stream of `data` (preset 1, CRC64 check).
std::string Xz(const std::string& data);
// The stream `xz` (one block, as Xz writes it) with its block header
// declaring a dictionary of `dictSize` bytes: a decoder must then hold
// that much, though the data needs less. Empty when the header cannot be
// rewritten.
std::string XzDeclaringDictionary(const std::string& xz, uint32_t dictSize);

#endif  // DOVI_TESTS_COMPRESSION_FIXTURE_H
