// A narrow string of bytes, the shell's text type. On this platform the
// bytes are UTF-8, the encoding file names and the engine's paths use.
#ifndef DOVI_FRAMEWORK_CSTRING_H
#define DOVI_FRAMEWORK_CSTRING_H

#include <string>

#include "framework/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text)
      : m_data(text ? text : "") {}                   // NOLINT: implicit like the shell expects
  CString(const std::string& text) : m_data(text) {}  // NOLINT

  CString& operator=(const char* text) {
    m_data = text ? text : "";
    return *this;
  }

  // Length in bytes.
  int GetLength() const { return static_cast<int>(m_data.size()); }
  BOOL IsEmpty() const { return m_data.empty() ? TRUE : FALSE; }
  void Empty() { m_data.clear(); }

  operator const char*() const { return m_data.c_str(); }  // NOLINT
  const std::string& str() const { return m_data; }

  friend bool operator==(const CString& a, const CString& b) { return a.m_data == b.m_data; }
  friend bool operator!=(const CString& a, const CString& b) { return a.m_data != b.m_data; }

 private:
  std::string m_data;
};

#endif  // DOVI_FRAMEWORK_CSTRING_H
