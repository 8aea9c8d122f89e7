// The writer behind the library's stream on a pipe or a socket (output.cpp):
// it cuts what stdio hands over into writes of whole lines, and bounds how
// long a line waits for room. Written apart from the descriptor, as a
// template over its outlet, so that the fuzz target (fuzz/line_writer_fuzz.cc)
// drives it with partial writes, full pipes and stops of its own choosing.
//
// An Outlet has:
//   ssize_t write(const char* data, std::size_t size);  // write(2)'s contract
//   Room await(Clock::time_point deadline);              // wait for room
// write never blocks: it answers EAGAIN when there is no room. await
// answers Room::Some when a write may go through (or will report an
// error), Room::None when the deadline passed first, and Room::Stop when no
// line may wait any longer (the caller's environment is stopping).
//
// Each piece written is at most Piece bytes and ends at a line feed, unless
// a line is longer than Piece (it goes out Piece bytes at a time: no single
// write could keep it whole) or the stream closes inside a line. A piece
// waits for room at most WAIT since its last byte went out; once a wait has
// run out or been stopped, no piece waits again until the outlet takes a
// write. What cannot go out then is dropped whole, and the count of dropped
// lines goes out in one line before the next line that does:
//   "[NAPI-UTILS] Dropped %llu line(s): standard output was full\n"
// A piece whose start went out is finished first, never dropped (a socket
// may take part of a write). A line longer than Piece that stalls after its
// start went out is the one line that can be cut: its rest is dropped (and
// counted) and a line feed ends what went out of it, before the report.
#pragma once

#include <errno.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace napi_utils {
namespace detail {

using Clock = std::chrono::steady_clock;

// How long one piece may wait for room: longer than a reader that is only
// late needs (descheduled on a loaded machine, in a pause of its own), short
// enough that a reader that stopped costs the host one wait, not a hang.
// Measured in docs/output.md.
constexpr std::chrono::milliseconds WAIT{1000};

enum class Room { Some, None, Stop };

template <std::size_t Piece, typename Outlet>
class LineWriter {
  // The report line fits one piece.
  static_assert(Piece >= 128, "a piece holds at least the report line");

 public:
  // constexpr: a writer at namespace scope is ready before any load-time
  // line (it needs no dynamic initialisation). It holds its outlet, so that
  // one whose state starts at zero leaves the whole writer zero: it then
  // takes no room in the binary (.bss, not .data).
  constexpr LineWriter() : outlet_{}, pending_{}, owed_{} {}
  constexpr explicit LineWriter(Outlet outlet) : outlet_(static_cast<Outlet&&>(outlet)), pending_{}, owed_{} {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  Outlet& outlet() { return outlet_; }

  // What stdio hands over: every complete line goes out now; an unfinished
  // line waits for its end (at most Piece bytes of it: a longer one goes out
  // Piece bytes at a time). False when the outlet failed for good (the
  // reader went away): that piece is lost, as C stdio loses it.
  bool take(const char* data, std::size_t size) {
    bool sent = true;
    while (size > 0) {
      // pending_[0, clean) holds no line feed: only what comes now is searched.
      const std::size_t clean = pendingLength_;
      const std::size_t room = Piece - clean;
      const std::size_t n = size < room ? size : room;
      std::memcpy(pending_ + clean, data, n);
      pendingLength_ += n;
      data += n;
      size -= n;
      const std::size_t end = lastLineEnd(clean, pendingLength_);
      if (end > 0)
        sent = sendPending(end) && sent;
      else if (pendingLength_ == Piece)
        sent = sendPending(Piece) && sent;
    }
    return sent;
  }

  // The stream's end: the unfinished line goes out as it is, then what is
  // owed and the count of dropped lines, as far as the outlet takes them.
  bool finish() {
    const bool sent = sendPending(pendingLength_);
    bool broken = false;
    catchUp(broken);
    return sent && !broken;
  }

 private:
  // Where the last line of pending_[from, to) ends (one past its line
  // feed), or 0 when none ends there.
  std::size_t lastLineEnd(std::size_t from, std::size_t to) const {
    for (std::size_t i = to; i > from; --i)
      if (pending_[i - 1] == '\n') return i;
    return 0;
  }

  // Sends pending_[0, end) and keeps the rest at the front.
  bool sendPending(std::size_t end) {
    const bool sent = end == 0 || sendPiece(pending_, end);
    std::memmove(pending_, pending_ + end, pendingLength_ - end);
    pendingLength_ -= end;
    return sent;
  }

  // Writes what the outlet takes of `size` bytes, waiting for room on
  // EAGAIN as the class comment says. Answers the bytes written; `broken`
  // when the outlet failed for good.
  std::size_t put(const char* data, std::size_t size, bool& broken) {
    std::size_t done = 0;
    bool waiting = false;
    Clock::time_point deadline;
    while (done < size) {
      const ssize_t n = outlet_.write(data + done, size - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        stalled_ = false;
        waiting = false;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (stalled_) break;
        if (!waiting) {
          waiting = true;
          deadline = Clock::now() + WAIT;
        }
        if (outlet_.await(deadline) != Room::Some) {
          stalled_ = true;
          break;
        }
      } else {
        broken = true;
        break;
      }
    }
    return done;
  }

  // What must go out before any new line: the owed rest of a piece, then
  // the end of a cut line and the count of dropped lines, in one line. True
  // when nothing is left before new output.
  bool catchUp(bool& broken) {
    if (owedLength_ > 0) {
      const std::size_t n = put(owed_, owedLength_, broken);
      std::memmove(owed_, owed_ + n, owedLength_ - n);
      owedLength_ -= n;
      if (owedLength_ > 0 || broken) return false;
    }
    if (dropped_ == 0 && !cut_) return true;
    char report[96] = "\n";
    std::size_t size = cut_ ? 1 : 0;
    if (dropped_ > 0)
      size += static_cast<std::size_t>(std::snprintf(report + size, sizeof report - size,
                                                     "[NAPI-UTILS] Dropped %llu line(s): standard output was full\n",
                                                     dropped_));
    const std::size_t n = put(report, size, broken);
    if (n == 0) return false;
    // Begun is as good as written: its rest is owed.
    std::memcpy(owed_, report + n, size - n);
    owedLength_ = size - n;
    dropped_ = 0;
    cut_ = false;
    midLine_ = false;
    return owedLength_ == 0;
  }

  // Counts a piece that goes nowhere. When what went out ends inside a
  // line, that line is cut (a line feed must end it before anything else
  // goes out), unless its line feed is all that is missing: that line feed
  // makes it whole. A line the piece begins and does not end is dropped
  // whole, and its rest is skipped as it comes.
  void drop(const char* data, std::size_t size) {
    std::size_t from = 0;
    if (midLine_) {
      cut_ = true;
      midLine_ = false;
      if (data[0] == '\n') from = 1;
    }
    for (std::size_t i = from; i < size; ++i)
      if (data[i] == '\n') ++dropped_;
    if (data[size - 1] != '\n') {
      ++dropped_;
      skipping_ = true;
    }
  }

  // One piece: whole lines of at most Piece bytes, or Piece bytes of a
  // longer line. False when the outlet failed for good.
  bool sendPiece(const char* data, std::size_t size) {
    if (skipping_) {
      const void* end = std::memchr(data, '\n', size);
      if (end == nullptr) return true;
      const std::size_t rest = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
      skipping_ = false;
      data += rest;
      size -= rest;
      if (size == 0) return true;
    }
    bool broken = false;
    if (!catchUp(broken)) {
      if (broken) return false;
      drop(data, size);
      return true;
    }
    const std::size_t n = put(data, size, broken);
    if (broken) return false;
    if (n == 0) {
      drop(data, size);
      return true;
    }
    std::memcpy(owed_, data + n, size - n);
    owedLength_ = size - n;
    midLine_ = data[size - 1] != '\n';
    return true;
  }

  Outlet outlet_;
  // The start of a line that waits for its end (a line never goes out in
  // two writes while it fits in one).
  char pending_[Piece];
  std::size_t pendingLength_ = 0;
  // The rest of a piece whose start went out: it goes out before anything
  // else, so the piece's lines stay whole.
  char owed_[Piece];
  std::size_t owedLength_ = 0;
  // Lines dropped and not yet reported; whether one of them had begun to go
  // out (the output ends inside it); whether the rest of a dropped line is
  // still coming.
  unsigned long long dropped_ = 0;
  bool cut_ = false;
  bool skipping_ = false;
  // Whether what went out (or is owed) ends inside a line.
  bool midLine_ = false;
  // A wait for room ran out (or was stopped) and nothing went out since.
  bool stalled_ = false;
};

}  // namespace detail
}  // namespace napi_utils
