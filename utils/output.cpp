// The library's output (napi_utils/output.h); why it is made this way:
// docs/output.md.
#include "napi_utils/output.h"

#include <cstdarg>
#include <cstdio>

#if !defined(_WIN32)
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif
#endif

namespace napi_utils {

#if defined(_WIN32)

// The C runtime's stdout, as always (msvcrt text mode: "\n" becomes CR LF).
void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

#else

namespace {

// The longest write the system hands a pipe in one piece: no other writer's
// bytes land inside it.
constexpr std::size_t PIECE = PIPE_BUF;

// The end of a line that stdio handed over without it waits here (a line
// never goes out in two writes while it fits in one). Only the stream's
// callbacks touch it, and libc calls them under the stream's own lock;
// `pendingLock` is there for ThreadSanitizer, which cannot see libc's lock.
std::mutex pendingLock;
char pending[PIECE];
std::size_t pendingLength = 0;

// The stream of this copy of the library, its buffer, and whether it was
// closed (the library is being unloaded or the process is ending).
FILE* made = nullptr;
char* madeBuffer = nullptr;
std::atomic<bool> closed{false};

// All of `size` bytes to descriptor 1. A full pipe or socket that the host
// made non-blocking refuses with EAGAIN: then wait until it has room (as a
// blocking write would) and go on. False when the descriptor failed for
// good (the reader went away, the descriptor was closed): the rest is lost,
// as C stdio loses it.
bool writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room = {STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Where the last line of pending[0, length) ends (one past its line feed),
// or 0 when none ends there.
std::size_t lastLineEnd(std::size_t length) {
  for (std::size_t i = length; i > 0; --i)
    if (pending[i - 1] == '\n') return i;
  return 0;
}

// Sends pending[0, cut) and keeps the rest at the front.
bool sendPending(std::size_t cut) {
  const bool sent = writeAll(pending, cut);
  std::memmove(pending, pending + cut, pendingLength - cut);
  pendingLength -= cut;
  return sent;
}

// What stdio hands over: every complete line goes out now, in writes of at
// most PIECE bytes that end at a line feed; an unfinished line waits for its
// end. A line longer than PIECE goes out PIECE bytes at a time (no single
// write could keep it whole).
bool take(const char* data, std::size_t size) {
  std::lock_guard<std::mutex> hold(pendingLock);
  bool sent = true;
  while (size > 0) {
    const std::size_t room = PIECE - pendingLength;
    const std::size_t n = size < room ? size : room;
    std::memcpy(pending + pendingLength, data, n);
    pendingLength += n;
    data += n;
    size -= n;
    if (pendingLength == PIECE) {
      const std::size_t cut = lastLineEnd(PIECE);
      sent = sendPending(cut > 0 ? cut : PIECE) && sent;
    }
  }
  const std::size_t cut = lastLineEnd(pendingLength);
  if (cut > 0) sent = sendPending(cut) && sent;
  return sent;
}

// The stream's end: what waited for a line feed goes out as it is.
int finish() {
  std::lock_guard<std::mutex> hold(pendingLock);
  const bool sent = sendPending(pendingLength);
  return sent ? 0 : -1;
}

// The buffering stdout has, or would have once it is first used: the C
// library's choice for descriptor 1 (line-buffered on a terminal; a buffer
// of the descriptor's block size, within the library's bounds), and, where
// the library lets it be read (glibc's and musl's stdio_ext), the mode and
// size the host set on stdout itself.
void buffering(const struct stat& st, int& mode, std::size_t& size) {
  const bool terminal = S_ISCHR(st.st_mode) && ::isatty(STDOUT_FILENO);
  mode = terminal ? _IOLBF : _IOFBF;
#if defined(__APPLE__)
  // Apple's libc (its makebuf): a terminal gets 4,096 bytes, anything else
  // its block size up to 64 KiB, or BUFSIZ when it reports none.
  const std::size_t most = std::size_t{1} << 16;
  const std::size_t block = st.st_blksize > 0 ? static_cast<std::size_t>(st.st_blksize) : 0;
  size = terminal ? 4096 : block == 0 ? BUFSIZ : block > most ? most : block;
#else
  // glibc: the block size when it is below BUFSIZ, else BUFSIZ.
  size = st.st_blksize > 0 && st.st_blksize < BUFSIZ ? static_cast<std::size_t>(st.st_blksize) : BUFSIZ;
#endif
#if __has_include(<stdio_ext.h>)
  // An unbuffered stream's buffer is one byte; a used one's is its size.
  const std::size_t current = __fbufsize(stdout);
  if (current == 1)
    mode = _IONBF;
  else if (__flbf(stdout))
    mode = _IOLBF;
  if (current > 1) size = current;
#endif
}

#if defined(__APPLE__)
int writeFn(void*, const char* data, int size) { return take(data, static_cast<std::size_t>(size)) ? size : -1; }
int closeFn(void*) { return finish(); }
#else
// (A cookie's write answers 0, never a negative count, for a failure.)
ssize_t writeFn(void*, const char* data, std::size_t size) { return take(data, size) ? static_cast<ssize_t>(size) : 0; }
int closeFn(void*) { return finish(); }
#endif

// stdout itself where a write is never refused for want of room (a regular
// file, a block device) or where descriptor 1 is not open; a stream of our
// own anywhere else.
FILE* openStream() {
  struct stat st;
  if (::fstat(STDOUT_FILENO, &st) != 0 || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return stdout;
  int mode;
  std::size_t size;
  buffering(st, mode, size);
#if defined(__APPLE__)
  FILE* file = ::funopen(nullptr, nullptr, writeFn, nullptr, closeFn);
#else
  FILE* file = ::fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, writeFn, nullptr, closeFn});
#endif
  if (file == nullptr) return stdout;
  char* buffer = mode == _IONBF ? nullptr : static_cast<char*>(std::malloc(size));
  if (mode != _IONBF && buffer == nullptr) mode = _IONBF;
  std::setvbuf(file, buffer, mode, mode == _IONBF ? 0 : size);
  made = file;
  madeBuffer = buffer;
  return file;
}

FILE* stream() {
  static FILE* const file = openStream();
  return file;
}

// The stream's callbacks are this library's code: the stream is closed
// (its lines written out) before the code goes, when the host unloads the
// library (its last worker ended) or when the process ends. No call runs
// then: the host unloads a library only once no thread can call it, and it
// has joined its workers before it exits.
__attribute__((destructor)) void closeStream() {
  if (made == nullptr) return;
  closed.store(true, std::memory_order_relaxed);
  std::fclose(made);
  std::free(madeBuffer);
  made = nullptr;
  madeBuffer = nullptr;
}

}  // namespace

void print(const char* format, ...) {
  FILE* out = closed.load(std::memory_order_relaxed) ? stdout : stream();
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
}

#endif

}  // namespace napi_utils
