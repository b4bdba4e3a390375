// Where the bytes of a log come from when it is not read as a plain file:
// standard input, or a file compressed with gzip or xz that is
// decompressed as it is read. Each is a ByteSource, and a decompressor
// reads from another source, so that a decoder of another encoding can be
// put on top of either.
#ifndef DOVI_ENGINE_INPUTS_LOG_SOURCES_H
#define DOVI_ENGINE_INPUTS_LOG_SOURCES_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/byte_source.h"

struct RunProgress;

// How a log named on the command line is read, by its name: "-" is
// standard input, a name ending in ".gz" or ".xz" (in any letter case) a
// compressed file, any other a plain file.
enum class LogKind { kPlain, kStandardInput, kGzip, kXz };
LogKind LogKindOf(const char* name);

// The bytes of a file descriptor as they come.
class DescriptorSource : public ByteSource {
 public:
  // `owned`: the source closes the descriptor.
  DescriptorSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorSource() override;
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;
  long Read(char* out, size_t size) override;
  int fd() const { return fd_; }
  // Adds the bytes read to `progress` (null for none), and ends the bytes
  // once a stop is asked there, a pipe waited for in short steps.
  void SetProgress(RunProgress* progress);

 private:
  int fd_;
  bool owned_;
  RunProgress* progress_ = nullptr;
  bool waiting_ = false;
};

// Decompresses the gzip data that `upstream` gives (not owned). Several
// gzip members one after the other read as one; anything else after a
// member, a damaged member and data that ends inside a member are errors.
class GzipSource : public ByteSource {
 public:
  explicit GzipSource(ByteSource* upstream);
  ~GzipSource() override;
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;
  long Read(char* out, size_t size) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decompresses the xz data that `upstream` gives (not owned), with the
// same rules: concatenated streams read as one, damage and a cut-off end
// are errors. So is a stream whose decoder would need more memory than
// kMemoryLimit.
class XzSource : public ByteSource {
 public:
  explicit XzSource(ByteSource* upstream);
  ~XzSource() override;
  XzSource(const XzSource&) = delete;
  XzSource& operator=(const XzSource&) = delete;
  long Read(char* out, size_t size) override;

  static constexpr uint64_t kMemoryLimit = 70u << 20;
  // After a failed Read: why, in English, where the reason is no damage
  // of the data (kTooMuchMemory); else null.
  const char* FailureReason() const override;
  static const char kTooMuchMemory[];

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A log that is not a plain file, opened: its file (or standard input)
// and, for a compressed log, the decompressor over it.
class LogSource {
 public:
  // Null when the file cannot be opened, or names a directory.
  static std::unique_ptr<LogSource> Open(const char* name, LogKind kind);
  // The bytes of the log, decompressed where it is compressed.
  ByteSource* bytes() { return top_ != nullptr ? top_.get() : file_.get(); }
  int fd() const { return file_->fd(); }
  // The bytes of the file, compressed ones as they are, go to `progress`.
  void SetProgress(RunProgress* progress) { file_->SetProgress(progress); }

 private:
  std::unique_ptr<DescriptorSource> file_;
  std::unique_ptr<ByteSource> top_;
};

#endif  // DOVI_ENGINE_INPUTS_LOG_SOURCES_H
