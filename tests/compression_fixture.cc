/*
 * Builds compressed test input in memory. Gzip and Xz each compress in one call into a buffer
 * sized for the worst case, then trim it to the bytes written. XzDeclaringDictionary patches a
 * copy of such an xz stream, leaving its compressed data untouched.
 */
#include "tests/compression_fixture.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstring>

std::string Gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of a zlib one.
  EXPECT_EQ(Z_OK, deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Xz(const std::string& data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  size_t written = 0;
  EXPECT_EQ(LZMA_OK,
            lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                                    reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                    reinterpret_cast<uint8_t*>(&out[0]), &written, out.size()));
  out.resize(written);
  return out;
}

std::string XzDeclaringDictionary(const std::string& xz, uint32_t dictSize) {
  // The stream header is 12 bytes; the block header follows, its size in
  // its first byte. The new header has the same size: the dictionary is
  // one byte of the filter's properties.
  const size_t at = LZMA_STREAM_HEADER_SIZE;
  if (xz.size() <= at) return std::string();
  std::string out = xz;
  uint8_t* header = reinterpret_cast<uint8_t*>(&out[at]);
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_block block{};
  block.version = 0;
  block.check = LZMA_CHECK_CRC64;
  block.filters = filters;
  block.header_size = lzma_block_header_size_decode(header[0]);
  // The size byte stores size / 4 - 1, so 2 means 12 bytes; the bounds test must come first
  // because the decoder reads that many.
  if (at + block.header_size > out.size() ||
      lzma_block_header_decode(&block, nullptr, header) != LZMA_OK)
    return std::string();
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // The encoding rounds up to 2^n or 2^n + 2^(n-1): 5 MiB is declared as 6 MiB.
  options->dict_size = dictSize;
  const uint32_t size = block.header_size;
  // A header of another size would overwrite or misplace the data behind it; encoding also renews
  // the header's CRC32.
  const bool ok = lzma_block_header_size(&block) == LZMA_OK && block.header_size == size &&
                  lzma_block_header_encode(&block, header) == LZMA_OK;
  // The decoder allocated these options with malloc, as no allocator was given.
  for (lzma_filter* f = filters; f->id != LZMA_VLI_UNKNOWN; ++f) free(f->options);
  return ok ? out : std::string();
}
