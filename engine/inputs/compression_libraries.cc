/*
 * Resolves the decompressors' functions at run time into one static table per library; the first
 * call does the work, and later calls get the same pointer or the same null, so a failed load is
 * not retried.
 */
#include "engine/inputs/compression_libraries.h"

#include <dlfcn.h>

namespace {

// Looks up `name` in `library` into `slot`; false when it is missing.
template <class F>
bool Take(void* library, const char* name, F& slot) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return false;
  // The cast checks nothing: `name` must be the function whose type the field F was declared from.
  slot = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

const ZlibCalls* Zlib() {
  static const ZlibCalls* const calls = []() -> const ZlibCalls* {
    // The run's life long: the library stays open.
    void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static ZlibCalls found;
    // inflateInit2 is a macro in zlib.h; the exported symbol has the trailing underscore.
    if (!Take(library, "inflateInit2_", found.inflateInit2_) ||
        !Take(library, "inflate", found.inflate) ||
        !Take(library, "inflateReset", found.inflateReset) ||
        !Take(library, "inflateEnd", found.inflateEnd)) {
      return nullptr;
    }
    return &found;
  }();
  return calls;
}

const LzmaCalls* Lzma() {
  static const LzmaCalls* const calls = []() -> const LzmaCalls* {
    void* library = dlopen("liblzma.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static LzmaCalls found;
    if (!Take(library, "lzma_stream_decoder", found.stream_decoder) ||
        !Take(library, "lzma_code", found.code) || !Take(library, "lzma_end", found.end)) {
      // A partly filled table stays behind this null, so callers need no check per entry.
      return nullptr;
    }
    return &found;
  }();
  return calls;
}
