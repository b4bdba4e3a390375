// One conversion of the C library's iconv, owned: opened by the names of
// its two encodings and closed with the object, so that no path out of a
// function leaves one open. The engine opens every conversion this way.
#ifndef DOVI_ENGINE_BASE_ICONV_CONVERTER_H
#define DOVI_ENGINE_BASE_ICONV_CONVERTER_H

#include <iconv.h>

#include <cerrno>
#include <cstddef>

class IconvConverter {
 public:
  IconvConverter() = default;
  IconvConverter(const char* to, const char* from) { Open(to, from); }
  ~IconvConverter() { Close(); }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;
  IconvConverter(IconvConverter&& other) noexcept : cd_(other.cd_) { other.cd_ = Closed(); }
  IconvConverter& operator=(IconvConverter&& other) noexcept {
    if (this != &other) {
      Close();
      cd_ = other.cd_;
      other.cd_ = Closed();
    }
    return *this;
  }

  // Opens the conversion from `from` to `to`, closing the one held
  // before; false when the library has no such conversion.
  bool Open(const char* to, const char* from) {
    Close();
    cd_ = iconv_open(to, from);
    return IsOpen();
  }
  void Close() {
    if (IsOpen()) iconv_close(cd_);
    cd_ = Closed();
  }
  bool IsOpen() const { return cd_ != Closed(); }

  // iconv(3) on the bytes at *in: returns what it returns and sets errno
  // as it does. A converter that is not open converts nothing and fails
  // with EBADF.
  size_t Convert(char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (!IsOpen()) return Unopened();
    return iconv(cd_, in, inLeft, out, outLeft);
  }
  // Writes what returns the output to its initial shift state.
  size_t Finish(char** out, size_t* outLeft) {
    if (!IsOpen()) return Unopened();
    return iconv(cd_, nullptr, nullptr, out, outLeft);
  }
  // Forgets a sequence cut short, for a conversion that goes on past it.
  void Reset() {
    if (IsOpen()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }
  static size_t Unopened() {
    errno = EBADF;
    return static_cast<size_t>(-1);
  }

  iconv_t cd_ = Closed();
};

#endif  // DOVI_ENGINE_BASE_ICONV_CONVERTER_H
