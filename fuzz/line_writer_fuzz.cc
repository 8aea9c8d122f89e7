// The line cutting of the library's stream (utils/napi_utils/line_writer.h)
// over an outlet that the input steers: it takes a write whole or in part,
// refuses it for want of room (EAGAIN), is interrupted (EINTR) or fails for
// good (EPIPE), and answers each wait for room with room, a deadline passed
// or a stop. The text handed over is lines of the input's lengths (blank,
// short, longer than a piece), each line numbered so that it is known
// wherever it lands, cut into the chunk sizes stdio might hand over.
//
// Checked, for pieces of 128, 512 (macOS' PIPE_BUF) and 4,096 bytes
// (Linux'):
// - no write asks for more than a piece;
// - a write ends at a line feed, unless it is a piece of a line longer than
//   a piece, the rest of a write that was taken in part (the next write
//   asks for exactly that rest), or the stream's last, unfinished line;
// - the bytes that went out are the text's lines, whole and in order, where
//   each run of lines that went nowhere is replaced by one report line that
//   counts it; a line longer than a piece may be cut (its start, then the
//   report), and counts as dropped;
// - once the outlet takes everything (the stream's end), every line has
//   gone out or been counted.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "napi_utils/line_writer.h"

namespace {

using napi_utils::detail::Clock;
using napi_utils::detail::LineWriter;
using napi_utils::detail::Room;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "line_writer_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}
#define CHECK(condition, ...) \
  if (!(condition)) fail(#condition, ##__VA_ARGS__)

struct Outlet {
  FuzzedDataProvider& input;
  std::size_t piece;
  bool socket;          // may take part of a write (a pipe takes a piece whole or not at all)
  bool ending = false;  // the stream's end: the outlet takes everything
  bool broken = false;
  std::string out;   // what went out
  std::string rest;  // what the next write must ask for (a write taken in part)

  ssize_t write(const char* data, std::size_t size) {
    CHECK(size > 0 && size <= piece, std::to_string(size));
    // Once it failed for good, what is lost is lost: nothing more to check.
    if (broken) return refuse(EPIPE);
    const std::string asked(data, size);
    if (!rest.empty()) {
      CHECK(asked == rest, "asked for " + asked + "\ninstead of the rest " + rest);
    } else if (asked.back() != '\n') {
      CHECK(asked.find('\n') == std::string::npos, asked);
      CHECK(size == piece || ending, asked);
    }
    std::size_t taken = size;
    if (!ending) {
      switch (input.ConsumeIntegralInRange(0, 19)) {
        case 10:
        case 11:
          if (socket && size > 1) taken = input.ConsumeIntegralInRange<std::size_t>(1, size - 1);
          break;
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: return refuse(EAGAIN);
        case 17: return refuse(EINTR);
        case 19: broken = true; return refuse(EPIPE);
        default: break;
      }
    }
    out.append(data, taken);
    rest = asked.substr(taken);
    return static_cast<ssize_t>(taken);
  }

  Room await(Clock::time_point) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 2: return Room::None;
      case 3: return Room::Stop;
      default: return Room::Some;
    }
  }

  ssize_t refuse(int error) {
    errno = error;
    return -1;
  }
};

// The text: numbered lines ("<n>:" and filler; a blank line has neither).
std::vector<std::string> makeLines(FuzzedDataProvider& input, std::size_t piece) {
  std::vector<std::string> lines(input.ConsumeIntegralInRange(0, 160));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int kind = input.ConsumeIntegralInRange(0, 15);
    if (kind == 0) continue;
    std::size_t length = kind == 1 ? piece + input.ConsumeIntegralInRange<std::size_t>(0, 2 * piece)
                                   : input.ConsumeIntegralInRange<std::size_t>(0, 120);
    lines[n] = std::to_string(n) + ":";
    while (lines[n].size() < length) lines[n] += static_cast<char>('a' + (lines[n].size() + n) % 26);
  }
  return lines;
}

// "[NAPI-UTILS] Dropped <n> line(s): standard output was full", or -1.
long long reported(const std::string& line) {
  static const char head[] = "[NAPI-UTILS] Dropped ";
  static const char tail[] = " line(s): standard output was full";
  if (line.compare(0, sizeof head - 1, head) != 0) return -1;
  char* end = nullptr;
  const long long n = std::strtoll(line.c_str() + sizeof head - 1, &end, 10);
  CHECK(end != nullptr && std::string(end) == tail, line);
  return n;
}

template <std::size_t Piece>
void run(FuzzedDataProvider& input) {
  LineWriter<Piece, Outlet> writer(Outlet{input, Piece, input.ConsumeBool(), false, false, {}, {}});
  Outlet& outlet = writer.outlet();
  const std::vector<std::string> lines = makeLines(input, Piece);
  const bool finished = input.ConsumeBool();  // the last line ends with a line feed
  std::string text;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    text += lines[n];
    if (finished || n + 1 < lines.size()) text += '\n';
  }

  for (std::size_t at = 0; at < text.size();) {
    const std::size_t chunk = input.ConsumeIntegralInRange<std::size_t>(1, 3 * Piece);
    const std::size_t n = chunk < text.size() - at ? chunk : text.size() - at;
    writer.take(text.data() + at, n);
    at += n;
  }
  outlet.ending = true;
  writer.finish();
  // An unfinished last line that is empty is no line at all.
  const std::size_t count = lines.size() - (!finished && !lines.empty() && lines.back().empty() ? 1 : 0);

  // Walk what went out against the lines.
  std::size_t next = 0;  // the first line not yet accounted for
  bool cutOpen = false;  // a cut line's start went out; its report must follow
  std::size_t from = 0;
  while (from < outlet.out.size()) {
    const std::size_t end = outlet.out.find('\n', from);
    const bool whole = end != std::string::npos;
    const std::string line = outlet.out.substr(from, whole ? end - from : std::string::npos);
    from = whole ? end + 1 : outlet.out.size();
    // What went out last before the outlet failed for good: the start of a
    // line or of a report.
    if (!whole && outlet.broken) {
      const std::string report = "[NAPI-UTILS] Dropped ";
      const bool ofReport = report.compare(0, line.size(), line, 0, report.size()) == 0 || line.rfind(report, 0) == 0;
      const bool ofLine = next < count && lines[next].compare(0, line.size(), line) == 0;
      CHECK(ofReport || ofLine, line);
      break;
    }
    const long long dropped = reported(line);
    if (dropped >= 0) {
      CHECK(whole && dropped > 0, line);
      next += static_cast<std::size_t>(dropped);
      CHECK(next <= count, "a report counts more lines than are left: " + line);
      cutOpen = false;
      continue;
    }
    CHECK(!cutOpen, "a cut line not followed by its report");
    CHECK(next < count, "a line after the last: " + line);
    const std::string& want = lines[next];
    // Every line ends with its line feed but the unfinished last one.
    if (line == want && whole == (finished || next + 1 < lines.size())) {
      ++next;
      continue;
    }
    // A cut line: the start of a line longer than a piece, then its report.
    CHECK(whole && want.size() > Piece && line.size() >= Piece && want.compare(0, line.size(), line) == 0,
          "line " + std::to_string(next) + " went out as\n" + line + "\ninstead of\n" + want);
    cutOpen = true;
  }
  if (outlet.broken) return;
  CHECK(!cutOpen, "a cut line not followed by its report");
  CHECK(next == count, std::to_string(count - next) + " line(s) neither went out nor were counted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: run<128>(input); break;
    case 1: run<512>(input); break;
    default: run<4096>(input); break;
  }
  return 0;
}
