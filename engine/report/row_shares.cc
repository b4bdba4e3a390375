#include "engine/report/row_shares.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/thread_pool.h"

namespace {

// A table of fewer rows is formatted on the calling thread.
constexpr int kRowsForThreads = 20000;
// The rows a formatter is given at a time.
constexpr int kRowsPerCall = 64;
// About the most text a share of a long table holds.
constexpr size_t kShareBytes = 256 * 1024;

// Appends `text` with a CR before each of its LFs, as the output stream
// would write it.
void AppendWithCr(const std::string& text, std::string* out) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    const void* lf = std::memchr(data, '\n', size);
    const size_t run =
        lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    out->append(data, run);
    data += run;
    size -= run;
    if (lf != nullptr) {
      out->append("\r\n", 2);
      ++data;
      --size;
    }
  }
}

int CallEnd(int begin, int end) { return end - begin < kRowsPerCall ? end : begin + kRowsPerCall; }

}  // namespace

void WriteRowsInShares(TextOutputStream& out, int rows, size_t rowBytes,
                       const MakeRowFormatter& make) {
  // One thread for each processor the process may use, at most eight.
  const size_t kMostThreads = 8;
  const size_t available = static_cast<size_t>(ProcessorsAvailable());
  const unsigned threads =
      static_cast<unsigned>(available < kMostThreads ? available : kMostThreads);
  auto oneThread = [&]() {
    std::unique_ptr<RowFormatter> formatter = make();
    std::string text;
    for (int begin = 0; begin < rows; begin = CallEnd(begin, rows)) {
      text.clear();
      formatter->Format(begin, CallEnd(begin, rows), &text);
      out.Write(text.data(), text.size());
    }
  };
  if (rows < kRowsForThreads || threads < 2) {
    oneThread();
    return;
  }
  // More shares than threads, each taken by the next thread free, so
  // that the first ones are written while the later ones are formatted;
  // at least four a thread, and more for long rows, so that a share's
  // text stays small. Only a window of shares is formatted ahead of the
  // one written, each into a text that the share a window later reuses,
  // so that a long table takes no more memory than a short one.
  const size_t byBytes = static_cast<size_t>(rows) * rowBytes / kShareBytes + 1;
  const size_t shares = byBytes < 4 * threads ? 4 * threads : byBytes;
  const unsigned count = static_cast<unsigned>(
      shares < static_cast<size_t>(rows) ? shares : static_cast<size_t>(rows));
  const unsigned window = 4 * threads;
  // Where the stream passes its bytes on as they are, each thread puts in
  // the CR before the LF itself, and the shares go to the file whole.
  const bool direct = out.PassesThrough();
  std::vector<std::string> texts(window);
  // Room taken here, where no other thread runs, for a share of the most
  // rows and a little more.
  const size_t shareRows = static_cast<size_t>(rows) / count + 1;
  for (std::string& text : texts) text.reserve(shareRows * (rowBytes + 1));
  // The thread that formats a share waits for its text to be free, this
  // one for the share it writes next: each is woken only for that.
  std::mutex mutex;
  std::vector<std::condition_variable> textFree(window);
  std::condition_variable formatted;
  std::vector<char> done(count, 0);
  unsigned written = 0;  // shares written, under the mutex
  std::atomic<unsigned> next{0};
  // Each thread's formatter and scratch text, made here as well, so that
  // the threads only format.
  struct Own {
    std::unique_ptr<RowFormatter> formatter;
    std::string lines;
  };
  std::vector<Own> own(threads);
  for (Own& h : own) {
    h.formatter = make();
    if (direct) h.lines.reserve(kRowsPerCall * (rowBytes + 1));
  }
  auto shareBegin = [rows, count](unsigned t) {
    return static_cast<int>(static_cast<int64_t>(rows) * t / count);
  };
  // Job `worker` formats shares until none is left; this thread writes.
  auto format = [&](size_t worker) {
    RowFormatter& formatter = *own[worker].formatter;
    std::string& lines = own[worker].lines;
    for (unsigned t; (t = next.fetch_add(1)) < count;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        textFree[t % window].wait(lock, [&written, t, window] { return t < written + window; });
      }
      std::string& text = texts[t % window];
      text.clear();
      const int end = shareBegin(t + 1);
      for (int begin = shareBegin(t); begin < end; begin = CallEnd(begin, end)) {
        if (!direct) {
          formatter.Format(begin, CallEnd(begin, end), &text);
          continue;
        }
        lines.clear();
        formatter.Format(begin, CallEnd(begin, end), &lines);
        AppendWithCr(lines, &text);
      }
      std::lock_guard<std::mutex> lock(mutex);
      done[t] = 1;
      formatted.notify_one();
    }
  };
  ThreadPool helpers(threads, threads, format, false);
  // With no thread to help, this one formats the rows as a short table's;
  // the jobs the pool then runs here at its end find no share left.
  if (helpers.helpers() == 0) {
    next.store(count);
    oneThread();
    return;
  }
  for (unsigned t = 0; t < count; ++t) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      formatted.wait(lock, [&done, t] { return done[t] != 0; });
    }
    const std::string& text = texts[t % window];
    if (direct) {
      out.WriteAsIs(text.data(), text.size());
    } else {
      out.Write(text.data(), text.size());
    }
    std::lock_guard<std::mutex> lock(mutex);
    written = t + 1;
    textFree[t % window].notify_one();
  }
}
