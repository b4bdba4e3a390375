// The file a report goes to. A regular file is replaced whole: the report
// is written to a new file beside it, which takes the old one's place by a
// rename only once it is complete and on the disk, so a run that fails or
// is killed leaves the old report exactly as it was, and runs that write
// one output at once each leave a whole report. Where a rename cannot
// serve, the file is emptied and written in place: a FIFO, a
// terminal or another device, a descriptor link of /proc (/dev/stdout), a
// file with more than one name, and a folder that takes no new file. A
// regular file written in place is locked (flock) from before it is
// emptied until it is closed, so that runs that write it at once write
// one after the other, each a whole report.
#ifndef DOVI_ENGINE_REPORT_OUTPUT_FILE_H
#define DOVI_ENGINE_REPORT_OUTPUT_FILE_H

#include <cstddef>

struct stat;

class OutputFile {
 public:
  OutputFile() = default;
  // An open replacement that was never committed is dropped.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, links followed. False when it cannot be
  // written, or created where it does not exist; an existing file that
  // may not be written is refused, since a rename would replace it. A
  // replacement takes the old file's permission bits, and its owner where
  // the process may set it.
  bool Open(const char* path);
  // Writes to the process's descriptor `fd` (standard output), where it
  // stands, through a duplicate: nothing is emptied, locked or replaced.
  bool OpenDescriptor(int fd);
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // True while the new contents go to a file beside the target.
  bool Replacing() const { return replacing_; }

  // Ends the writing. With `complete`, a replacement is synced and renamed
  // over its target. Without, or when the sync, the close or the rename
  // fails, the new file is removed and the target stays as it was. True
  // when the file now holds what was written.
  bool Commit(bool complete);

  // The errno of the call that made Open or Commit fail.
  int Error() const { return error_; }

 private:
  bool OpenFile(const char* path);
  bool OpenInPlace(const char* path);
  // Creates the new file beside target_ with the mode and owner of `old`,
  // or as a plain create would for a file that does not exist (null).
  // Leaves errno set on failure.
  bool CreateBeside(const struct stat* old);

  static constexpr size_t kPathSize = 4096;
  int fd_ = -1;
  int error_ = 0;
  bool replacing_ = false;
  int pendingSlot_ = -1;         // where RemoveUncommittedReplacements finds temp_
  char target_[kPathSize] = {};  // the file replaced, links resolved
  char temp_[kPathSize] = {};    // the new file beside it
};

// Removes the new file of every replacement of this process not yet
// committed, so that a run ended by a signal leaves no hidden file beside
// its output. Makes only calls that a signal handler may make.
void RemoveUncommittedReplacements();

#endif  // DOVI_ENGINE_REPORT_OUTPUT_FILE_H
