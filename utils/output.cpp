// The library's output (napi_utils/output.h); why it is made this way:
// docs/output.md.
#include "napi_utils/output.h"

#include <cstdarg>
#include <cstdio>

#if !defined(_WIN32)
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif

#include "napi_utils/line_writer.h"
#include "napi_utils/module.h"
#include "napi_utils/state.h"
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

void detail::outputEnvironment(napi_env) {}

#else

namespace {

// The longest write the system hands a pipe in one piece: no other writer's
// bytes land inside it.
constexpr std::size_t PIECE = PIPE_BUF;
// A wait for room looks at the host this often, so a stop cuts it short.
constexpr std::chrono::milliseconds SLICE{10};

// Whether the library is closing (it is being unloaded, or the process is
// ending).
std::atomic<bool> closed{false};

// The environment whose calls run on this thread (Initialize names it; its
// cleanup forgets it), asked whether it is stopping while a line waits.
thread_local napi_env callingEnv = nullptr;

// One record per environment named: the argument its cleanup hook gets
// (Node-API refuses the same hook and argument twice).
struct Watched {
  napi_env env;
};
void forget(void* arg) {
  Watched* watched = static_cast<Watched*>(arg);
  if (callingEnv == watched->env) callingEnv = nullptr;
  delete watched;
}

// Descriptor 1, as the line writer's outlet. The descriptor, and its
// flags, stay the host's: it may be blocking (a host that never made
// process.stdout, or Node at exit, which gives the descriptor back its
// first flags), so a write goes out only when poll reports room for it. On
// a pipe that room takes a whole piece (Linux: a free page; macOS: at least
// PIPE_BUF bytes); a socket is also written with MSG_DONTWAIT.
struct Descriptor {
  bool socket = false;

  ssize_t write(const char* data, std::size_t size) {
    pollfd room = {STDOUT_FILENO, POLLOUT, 0};
    const int ready = ::poll(&room, 1, 0);
    if (ready <= 0) {
      if (ready == 0) errno = EAGAIN;
      return -1;
    }
    if (socket) return ::send(STDOUT_FILENO, data, size, MSG_DONTWAIT);
    return ::write(STDOUT_FILENO, data, size);
  }

  // Waits for room until `deadline`, but not once this thread's environment
  // is stopping (its worker terminated, the process exiting). While the
  // library closes (unload, exit) the environment is not asked: Node-API is
  // no longer to be called.
  detail::Room await(detail::Clock::time_point deadline) {
    for (;;) {
      if (!closed.load(std::memory_order_relaxed) && callingEnv != nullptr && detail::stopping(callingEnv))
        return detail::Room::Stop;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - detail::Clock::now());
      if (left.count() <= 0) return detail::Room::None;
      pollfd room = {STDOUT_FILENO, POLLOUT, 0};
      const int n = ::poll(&room, 1, static_cast<int>(left < SLICE ? left.count() : SLICE.count()));
      if (n > 0) return detail::Room::Some;  // room, or an error the write reports
      if (n < 0 && errno != EINTR) return detail::Room::None;
    }
  }
};

// The writer of this copy's stream. Only the stream's callbacks use it, and
// libc calls them under the stream's own lock; `writerLock` is there for
// ThreadSanitizer, which cannot see libc's lock.
NAPI_UTILS_CONSTINIT detail::LineWriter<PIECE, Descriptor> writer;
std::mutex writerLock;

bool take(const char* data, std::size_t size) {
  std::lock_guard<std::mutex> hold(writerLock);
  return writer.take(data, size);
}

int finish() {
  std::lock_guard<std::mutex> hold(writerLock);
  return writer.finish() ? 0 : -1;
}

// The stream of this copy of the library and its buffer.
FILE* made = nullptr;
char* madeBuffer = nullptr;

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
  writer.outlet().socket = S_ISSOCK(st.st_mode);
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

void detail::outputEnvironment(napi_env env) {
  if (callingEnv == env) return;
  Watched* watched = new (std::nothrow) Watched{env};
  if (watched == nullptr) return;
  if (napi_add_env_cleanup_hook(env, forget, watched) != napi_ok) {
    delete watched;
    return;
  }
  callingEnv = env;
}

void print(const char* format, ...) {
  FILE* out = closed.load(std::memory_order_relaxed) ? stdout : stream();
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
}

#endif

}  // namespace napi_utils
