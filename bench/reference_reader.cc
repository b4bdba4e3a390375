// The reader a log reader's time is measured against: it reads a file as
// dovi-cli reads a log, read() into one 64 KiB buffer at a time, and finds
// each line feed with memchr, counting them. Its time is the kernel's copy
// of the file and one pass over every byte, which moves with the machine
// and the page cache just as dovi-cli's does, so the ratio of the two
// stays put where either time alone does not.
//
//   dovi-bench-reference FILE    prints the number of line feeds
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dovi-bench-reference FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[64 * 1024];
  unsigned long long lines = 0;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    const char* p = buffer;
    const char* end = buffer + got;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  close(fd);
  std::printf("%llu\n", lines);
  return 0;
}
