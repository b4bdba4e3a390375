// zlib and liblzma, opened the first time a compressed log is: a run on
// plain logs, the usual run, then does not load them at its start.
#ifndef DOVI_ENGINE_INPUTS_COMPRESSION_LIBRARIES_H
#define DOVI_ENGINE_INPUTS_COMPRESSION_LIBRARIES_H

#include <lzma.h>
#include <zlib.h>

// The entry points the gzip source takes from zlib.
struct ZlibCalls {
  decltype(&::inflateInit2_) inflateInit2_;
  decltype(&::inflate) inflate;
  decltype(&::inflateReset) inflateReset;
  decltype(&::inflateEnd) inflateEnd;
};

// The entry points the xz source takes from liblzma.
struct LzmaCalls {
  decltype(&::lzma_stream_decoder) stream_decoder;
  decltype(&::lzma_code) code;
  decltype(&::lzma_end) end;
};

// The library's entry points, or null where it or one of them cannot be
// had; the library is opened on the first call, from any thread.
const ZlibCalls* Zlib();
const LzmaCalls* Lzma();

#endif  // DOVI_ENGINE_INPUTS_COMPRESSION_LIBRARIES_H
