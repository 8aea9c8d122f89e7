// A PNG encoder made for screen contents, written straight into memory.
//
// Rows are filtered with Up (the first row with None): on screens most of a
// row repeats the row above, so most bytes become zero. Each row's Adler-32
// is taken as soon as it is filtered, while it is in the cache. The filtered
// bytes are deflated with matches at one distance only, one pixel (3 bytes)
// back, which finds the runs of equal pixels that screens are made of with
// one comparison per byte (16 at a time where SSE2 is at hand), and each
// block gets Huffman codes built from its own symbol counts. A block holds at
// most 32,768 symbols, as zlib's own blocks do at its largest memory level:
// some decoders grow their output buffer only at block starts and matches,
// by a bound that zlib's blocks never exceed, and silently drop the bytes of
// a longer run of literals (a one-pixel checkerboard is nothing else).
//
// A block whose coded form would not be smaller than the bytes themselves
// (noise, photos) is stored instead. Bytes that a sample already shows to be
// noise are stored without being counted or coded, so random content costs
// about what copying it does. General-purpose deflate at its fastest level
// spends most of its time searching for matches that screens rarely have:
// this is several times quicker on screens, and its files are smaller than
// that level's of the unfiltered rows.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define APPLE_STANDIN_CLMUL_CRC 1
#endif

#include "image.h"
#include "png_encode.h"

namespace apple_standin {
namespace {

constexpr size_t kBlockSymbols = 32768;  // literals and matches per deflate block
constexpr size_t kStoredBytes = 65535;   // the most one stored block holds
// An IDAT chunk is closed once it holds this many bytes, as libpng cuts
// its stream into chunks too: a chunk's length field holds at most
// 2^31 - 1, so one chunk for the whole stream breaks at the largest sizes.
constexpr size_t kChunkBytes = size_t(1) << 18;
constexpr int kDistance = 3;  // one RGB pixel back
constexpr int kMaxMatch = 258;
constexpr int kLitLenCodes = 286;
constexpr int kEndOfBlock = 256;
constexpr int kDistanceCode = 2;  // the code of distance 3, no extra bits
constexpr int kDistanceCodes = kDistanceCode + 1;
constexpr std::uint32_t kDistanceBit = 1;  // its Huffman code (see block())

// Length codes 257..285 of RFC 1951: for each match length 3..258 its code
// and extra bits.
struct LengthTable {
  std::uint16_t code[kMaxMatch + 1];
  std::uint8_t extraBits[kMaxMatch + 1];
  std::uint16_t extraValue[kMaxMatch + 1];
  LengthTable() {
    static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (int c = 0; c < 29; ++c) {
      int last = c == 28 ? 258 : base[c + 1] - 1;
      for (int length = base[c]; length <= last; ++length) {
        code[length] = static_cast<std::uint16_t>(257 + c);
        extraBits[length] = static_cast<std::uint8_t>(extra[c]);
        extraValue[length] = static_cast<std::uint16_t>(length - base[c]);
      }
    }
  }
};

const LengthTable& lengths() {
  static const LengthTable table;
  return table;
}

// Huffman code lengths for the counts (n <= kLitLenCodes), none longer than
// limit (0: unused). The tree is built by the two-queue method over the
// symbols sorted by count: the nodes it makes come out in order of weight,
// so no heap is needed, and everything lives on the stack (this runs once
// per block). When the tree grows too deep, the counts are halved and it is
// built again, which flattens it; screens almost never need that.
void buildLengths(const std::uint32_t* counts, int n, int limit, std::uint8_t* out) {
  std::uint32_t weight[kLitLenCodes];
  std::copy(counts, counts + n, weight);
  std::fill(out, out + n, 0);
  for (;;) {
    // Weight and symbol in one key, so that the sort compares plain numbers.
    std::uint64_t leaf[kLitLenCodes];
    int leaves = 0;
    for (int s = 0; s < n; ++s)
      if (weight[s] != 0) leaf[leaves++] = static_cast<std::uint64_t>(weight[s]) << 16 | static_cast<unsigned>(s);
    if (leaves == 0) return;
    if (leaves == 1) {
      out[leaf[0] & 0xffff] = 1;
      return;
    }
    std::sort(leaf, leaf + leaves);
    // Nodes 0..leaves-1 are the sorted leaves, leaves.. the inner nodes in
    // the order they are made; the root is made last.
    std::uint64_t nodeWeight[2 * kLitLenCodes];
    int parent[2 * kLitLenCodes];
    for (int i = 0; i < leaves; ++i) nodeWeight[i] = leaf[i] >> 16;
    int nextLeaf = 0, nextInner = leaves, made = leaves;
    auto smallest = [&]() {
      if (nextLeaf < leaves && (nextInner == made || nodeWeight[nextLeaf] <= nodeWeight[nextInner])) return nextLeaf++;
      return nextInner++;
    };
    while (made < 2 * leaves - 1) {
      int a = smallest();
      int b = smallest();
      nodeWeight[made] = nodeWeight[a] + nodeWeight[b];
      parent[a] = parent[b] = made++;
    }
    // Depths from the root down: every parent is made after its children.
    int depth[2 * kLitLenCodes];
    depth[made - 1] = 0;
    for (int node = made - 2; node >= 0; --node) depth[node] = depth[parent[node]] + 1;
    int deepest = 0;
    for (int i = 0; i < leaves; ++i) {
      out[leaf[i] & 0xffff] = static_cast<std::uint8_t>(depth[i]);
      deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= limit) return;
    for (int s = 0; s < n; ++s)
      if (weight[s] != 0) weight[s] = (weight[s] >> 1) | 1;
  }
}

// The 16 bits of value in reverse order.
unsigned reverse16(unsigned value) {
  value = (value & 0x5555u) << 1 | (value >> 1 & 0x5555u);
  value = (value & 0x3333u) << 2 | (value >> 2 & 0x3333u);
  value = (value & 0x0f0fu) << 4 | (value >> 4 & 0x0f0fu);
  return (value & 0x00ffu) << 8 | (value >> 8 & 0x00ffu);
}

// Canonical codes for the lengths, bit-reversed for deflate's LSB-first order.
void buildCodes(const std::uint8_t* length, int n, std::uint16_t* code) {
  int count[16] = {0};
  for (int s = 0; s < n; ++s) ++count[length[s]];
  count[0] = 0;
  int next[16] = {0};
  for (int bits = 1, c = 0; bits < 16; ++bits) {
    c = (c + count[bits - 1]) << 1;
    next[bits] = c;
  }
  for (int s = 0; s < n; ++s) {
    int bits = length[s];
    if (bits == 0) continue;
    code[s] = static_cast<std::uint16_t>(reverse16(static_cast<unsigned>(next[bits]++)) >> (16 - bits));
  }
}

// Bits into a buffer sized beforehand (with 8 bytes to spare), least
// significant bit first. Every put stores the whole word and moves on by the
// bytes it completed, so there is no branch on how full the word is.
class BitWriter {
 public:
  explicit BitWriter(unsigned char* out) : out_(out) {}
  // The 8 bytes of word at out, least significant first.
  static void store(unsigned char* out, std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(out, &word, 8);
  }
  // count + 7 <= 64
  void put(std::uint32_t bits, int count) { put64(bits, count); }
  void put64(std::uint64_t bits, int count) {
    buffer_ |= bits << filled_;
    filled_ += count;
    store(out_, buffer_);
    int done = filled_ >> 3;
    out_ += done;
    buffer_ = done == 8 ? 0 : buffer_ >> (done * 8);
    filled_ &= 7;
  }
  void align() {
    if (filled_ > 0) {
      *out_++ = static_cast<unsigned char>(buffer_);
      buffer_ = 0;
      filled_ = 0;
    }
  }
  void bytes(const unsigned char* data, size_t size) {
    std::memcpy(out_, data, size);
    out_ += size;
  }
  // The codes of n literals, kGroup at a time: code[b] and length[b] are
  // literal b's, and kGroup codes with the bits not yet a byte fit in 63
  // bits, so that each group is one shift into the word and one store.
  template <int kGroup>  // 3 or 4
  void literals(const unsigned char* data, size_t n, const std::uint16_t* code, const std::uint8_t* length) {
    std::uint64_t buffer = buffer_;
    unsigned filled = static_cast<unsigned>(filled_);
    unsigned char* out = out_;
    size_t i = 0;
    for (; i + kGroup <= n; i += kGroup) {
      // Written out rather than looped: not every compiler unrolls it.
      unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
      std::uint64_t group = code[b0] | static_cast<std::uint64_t>(code[b1]) << length[b0];
      unsigned bits = length[b0] + length[b1];
      group |= static_cast<std::uint64_t>(code[b2]) << bits;
      bits += length[b2];
      if (kGroup == 4) {
        unsigned b3 = data[i + 3];
        group |= static_cast<std::uint64_t>(code[b3]) << bits;
        bits += length[b3];
      }
      buffer |= group << filled;
      filled += bits;
      store(out, buffer);
      out += filled >> 3;
      buffer >>= filled & 56;
      filled &= 7;
    }
    buffer_ = buffer;
    filled_ = static_cast<int>(filled);
    out_ = out;
    for (; i < n; ++i) put(code[data[i]], length[data[i]]);
  }
  unsigned char* end() const { return out_; }
  // Leaves n bytes out; bits not yet a byte follow them.
  void skip(size_t n) { out_ += n; }

 private:
  unsigned char* out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

// Bytes equal to the bytes kDistance before them, from at, at most limit.
size_t repeatLength(const unsigned char* data, size_t at, size_t limit) {
  size_t run = 0;
  while (run + 8 <= limit) {
    std::uint64_t here, back;
    std::memcpy(&here, data + at + run, 8);
    std::memcpy(&back, data + at + run - kDistance, 8);
    std::uint64_t diff = here ^ back;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (diff != 0) return run + static_cast<size_t>(__builtin_clzll(diff) >> 3);
#else
    if (diff != 0) return run + static_cast<size_t>(__builtin_ctzll(diff) >> 3);
#endif
    run += 8;
  }
  while (run < limit && data[at + run] == data[at + run - kDistance]) ++run;
  return run;
}

// Adds the n bytes at p to four tables of counts (summed later): successive
// bytes go to different tables, so that equal bytes in a row do not wait on
// each other's increment.
inline void countBytes(const unsigned char* p, size_t n, std::uint32_t (*counts)[256]) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, p + i, 4);
    ++counts[0][word & 0xff];
    ++counts[1][word >> 8 & 0xff];
    ++counts[2][word >> 16 & 0xff];
    ++counts[3][word >> 24];
  }
  for (; i < n; ++i) ++counts[0][p[i]];
}

#if defined(__SSE2__)
// Which of the 16 positions from at begin a match of at least 3 bytes (3
// bytes equal to the 3 before them), one bit each: the bytes equal to the one
// a pixel back, the two after the 16 included. Reads data[at - 3, at + 18).
inline unsigned matchStarts(const unsigned char* data, size_t at) {
  auto load = [&](size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)); };
  unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at), load(at - kDistance))));
  unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at + 2), load(at + 2 - kDistance))));
  unsigned equal = low | (high >> 14) << 16;
  return equal & equal >> 1 & equal >> 2 & 0xffffu;
}
#endif

// The first position from at, below stop, where a match of at least 3
// bytes begins, all of them before end; stop when there is none.
// at >= kDistance.
size_t nextRepeat(const unsigned char* data, size_t at, size_t stop, size_t end) {
#if defined(__SSE2__)
  for (; at < stop && at + 18 <= end; at += 16) {
    unsigned starts = matchStarts(data, at);
    if (starts != 0) return std::min(stop, at + static_cast<size_t>(__builtin_ctz(starts)));
  }
  if (at >= stop) return stop;
#endif
  for (; at < stop; ++at) {
    if (end - at >= 3 && data[at] == data[at - kDistance] && data[at + 1] == data[at + 1 - kDistance] &&
        data[at + 2] == data[at + 2 - kDistance])
      return at;
  }
  return stop;
}

// Counts the literals from at up to where the next match begins, or up to
// stop when none begins before it (see nextRepeat); returns that place.
size_t countLiterals(const unsigned char* data, size_t at, size_t stop, size_t end, std::uint32_t (*counts)[256]) {
#if defined(__SSE2__)
  // nextRepeat's steps, each step's bytes counted as it passes them.
  for (; at + 16 <= stop && at + 18 <= end; at += 16) {
    unsigned starts = matchStarts(data, at);
    if (starts != 0) {
      size_t next = at + static_cast<size_t>(__builtin_ctz(starts));
      countBytes(data + at, next - at, counts);
      return next;
    }
    countBytes(data + at, 16, counts);
  }
#endif
  size_t next = nextRepeat(data, at, stop, end);
  countBytes(data + at, next - at, counts);
  return next;
}

void putUint32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

#if defined(APPLE_STANDIN_CLMUL_CRC)
#define CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
// x folded over 128 bits by the constants k, onto next.
CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC-32 register (not inverted) after n bytes at p, n a multiple of 16
// and at least 64, by carry-less multiplication as in Intel's paper on CRC
// with PCLMULQDQ: four 128-bit lanes folded 512 bits at a time, then into
// one lane, then 128 bits to 64 and a Barrett reduction to 32. The constants
// are powers of x modulo the (bit-reflected) polynomial for those strides,
// then the polynomial and its Barrett quotient.
CLMUL_TARGET std::uint32_t crc32Folded(std::uint32_t crc, const unsigned char* p, size_t n) {
  const __m128i by512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i by128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i by64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, by512, load(p));
    x2 = fold(x2, by512, load(p + 16));
    x3 = fold(x3, by512, load(p + 32));
    x4 = fold(x4, by512, load(p + 48));
  }
  x1 = fold(fold(fold(x1, by128, x2), by128, x3), by128, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, by128, load(p));
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by128, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), by64, 0x00), _mm_srli_si128(x1, 4));
  __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(q, barrett, 0x00));
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}
#undef CLMUL_TARGET
#endif

// The CRC-32 of n bytes at p, going on from crc: carry-less multiplication
// where the processor has it, zlib's tables for the rest.
std::uint32_t crc32Of(std::uint32_t crc, const unsigned char* p, size_t n) {
#if defined(APPLE_STANDIN_CLMUL_CRC)
  static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (n >= 64 && clmul) {
    size_t whole = n & ~size_t(15);
    crc = ~crc32Folded(~crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return static_cast<std::uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

// Appends one chunk (length, type, data, CRC) whose data is already in
// place after its 8-byte head at chunk. length stays far below 2^31 (IHDR,
// IEND, and IDAT chunks of about kChunkBytes).
unsigned char* closeChunk(unsigned char* chunk, const char* type, size_t length) {
  putUint32(chunk, static_cast<std::uint32_t>(length));
  std::memcpy(chunk + 4, type, 4);
  putUint32(chunk + 8 + length, crc32Of(crc32Of(0, chunk + 4, 4), chunk + 8, length));
  return chunk + 12 + length;
}

// The zlib stream's deflate data, written into IDAT chunks: chunk is the
// head of the first one, whose data begin with the stream's 2-byte header.
// A chunk is closed between two blocks once it holds kChunkBytes, so none
// holds more than kChunkBytes and one block's output (at most some 90 KB:
// 32,768 symbols of at most 21 bits, or their stored bytes when fewer).
class Deflater {
 public:
  Deflater(const unsigned char* data, size_t size, unsigned char* chunk)
      : data_(data), size_(size), bits_(chunk + 8 + 2), chunk_(chunk) {
    matches_.reserve(kBlockSymbols + 1);
    codeLengths_.reserve(kLitLenCodes + kDistanceCodes);
  }

  // The whole raw deflate stream; returns its end, in the chunk that
  // lastChunk() heads.
  unsigned char* run() {
    for (size_t start = 0; start < size_;) {
      start = block(start);
      if (start < size_ && bits_.end() - (chunk_ + 8) >= static_cast<std::ptrdiff_t>(kChunkBytes)) nextChunk();
    }
    bits_.align();
    return bits_.end();
  }
  unsigned char* lastChunk() const { return chunk_; }

  // The most bytes the chunks take for size input bytes: every block is at
  // worst stored (each but the last covers kBlockSymbols bytes at least),
  // with 5 bytes of head per stored block and one of bit padding, and each
  // chunk but the last holds kChunkBytes at least.
  static size_t bound(size_t size) {
    size_t blocks = size / kBlockSymbols + 1;
    size_t stream = 2 + size + 6 * (size / kStoredBytes + blocks + 1) + 8 + 4;
    return stream + 12 * (stream / kChunkBytes + 1);
  }

 private:
  struct ClSymbol {
    std::uint8_t symbol, extraBits, extra;
  };

  // One block from start, returning its end: the next kStoredBytes stored
  // when they look like noise, else at most kBlockSymbols symbols.
  size_t block(size_t start) {
    if (looksLikeNoise(start)) {
      storedBlocks(start, start + kStoredBytes, start + kStoredBytes == size_);
      return start + kStoredBytes;
    }
    const LengthTable& table = lengths();
    std::uint32_t counts[kLitLenCodes] = {0};
    std::uint32_t literals[4][256] = {{0}};
    // Literals are read again from the data when coding; only the matches
    // are kept.
    matches_.clear();
    size_t matchExtraBits = 0;
    size_t at = start;
    const size_t end = size_;
    // Where the block ends if every symbol still to come is a literal: each
    // match moves it on by the bytes it covers beyond its one symbol, so the
    // literals, most of the bytes, need no count of their own.
    size_t stop = std::min(end, start + kBlockSymbols);
    // The first three bytes have nothing to repeat.
    for (; at < stop && at < static_cast<size_t>(kDistance); ++at) ++literals[0][data_[at]];
    while (at < stop) {
      at = countLiterals(data_, at, stop, end, literals);
      if (at == stop) break;
      size_t run = repeatLength(data_, at, std::min<size_t>(kMaxMatch, end - at));
      Match match = {at, static_cast<unsigned>(run)};
      matches_.push_back(match);
      ++counts[table.code[run]];
      matchExtraBits += table.extraBits[run];
      at += run;
      stop = std::min(end, stop + run - 1);
    }
    for (int b = 0; b < 256; ++b) counts[b] = literals[0][b] + literals[1][b] + literals[2][b] + literals[3][b];
    const size_t blockEnd = at;
    const bool last = blockEnd == size_;
    size_t matches = matches_.size();
    Match sentinel = {blockEnd, 0};
    matches_.push_back(sentinel);
    counts[kEndOfBlock] = 1;

    // No prefix code takes fewer bits than the symbols' entropy: when even
    // that is not below the stored size (noise), the block is stored
    // without building its codes.
    size_t bytes = blockEnd - start;
    std::uint64_t stored = (bytes + 5 * ((bytes + kStoredBytes - 1) / kStoredBytes)) * 8 + 7;
    if (entropyBits(counts) + matchExtraBits + matches >= static_cast<double>(stored)) {
      storedBlocks(start, blockEnd, last);
      return blockEnd;
    }

    std::uint8_t litLen[kLitLenCodes];
    buildLengths(counts, kLitLenCodes, 15, litLen);
    int hlit = kLitLenCodes;
    while (hlit > 257 && litLen[hlit - 1] == 0) --hlit;
    // Only distance 3 is ever used. Distance 1 gets the other 1-bit code, so
    // that the code is complete: a lone 1-bit code is allowed, but not every
    // decoder takes it. Distance 3's code is then the bit 1.
    std::uint8_t all[kLitLenCodes + kDistanceCodes];
    std::memcpy(all, litLen, static_cast<size_t>(hlit));
    all[hlit] = 1;
    all[hlit + 1] = 0;
    all[hlit + 2] = 1;
    std::vector<ClSymbol>& cl = codeLengths_;
    cl.clear();
    std::uint32_t clCounts[19] = {0};
    runLengths(all, hlit + kDistanceCodes, cl, clCounts);
    std::uint8_t clLength[19];
    buildLengths(clCounts, 19, 7, clLength);
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int hclen = 19;
    while (hclen > 4 && clLength[order[hclen - 1]] == 0) --hclen;

    // Exact sizes of both forms, to keep the smaller.
    std::uint64_t coded = 3 + 14 + 3 * static_cast<std::uint64_t>(hclen);
    for (const ClSymbol& c : cl) coded += clLength[c.symbol] + c.extraBits;
    for (int s = 0; s < kLitLenCodes; ++s) coded += static_cast<std::uint64_t>(counts[s]) * litLen[s];
    coded += matchExtraBits + matches;  // a 1-bit distance code per match
    if (coded >= stored) {
      storedBlocks(start, blockEnd, last);
      return blockEnd;
    }

    std::uint16_t litCode[kLitLenCodes] = {0};
    buildCodes(litLen, kLitLenCodes, litCode);
    std::uint16_t clCode[19] = {0};
    buildCodes(clLength, 19, clCode);
    bits_.put(last ? 1 : 0, 1);
    bits_.put(2, 2);  // dynamic Huffman codes
    bits_.put(static_cast<std::uint32_t>(hlit - 257), 5);
    bits_.put(kDistanceCodes - 1, 5);
    bits_.put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) bits_.put(clLength[order[i]], 3);
    for (const ClSymbol& c : cl) {
      bits_.put(clCode[c.symbol], clLength[c.symbol]);
      if (c.extraBits != 0) bits_.put(c.extra, c.extraBits);
    }
    // Code and length of every literal/length symbol in one word.
    std::uint32_t coded32[kLitLenCodes];
    for (int c = 0; c < kLitLenCodes; ++c) coded32[c] = litCode[c] | static_cast<std::uint32_t>(litLen[c]) << 16;
    // A local writer stays in registers: stores through the output pointer
    // could otherwise alias the member's state.
    BitWriter bits = bits_;
    const unsigned char* data = data_;
    at = start;
    // Four literals a write when none is longer than 14 bits, else three.
    const bool four = *std::max_element(litLen, litLen + 256) <= 14;
    for (const Match& match : matches_) {
      if (four)
        bits.literals<4>(data + at, match.at - at, litCode, litLen);
      else
        bits.literals<3>(data + at, match.at - at, litCode, litLen);
      at = match.at;
      if (match.length == 0) break;
      // Length code, its extra bits and the 1-bit distance code at once.
      unsigned run = match.length;
      std::uint32_t c = coded32[table.code[run]];
      int codeBits = static_cast<int>(c >> 16);
      int extraBits = table.extraBits[run];
      bits.put((c & 0xffff) | static_cast<std::uint32_t>(table.extraValue[run]) << codeBits |
                   kDistanceBit << (codeBits + extraBits),
               codeBits + extraBits + 1);
      at += run;
    }
    bits.put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    bits_ = bits;
    return blockEnd;
  }

  // Whether the kStoredBytes from start look like noise, judged from a
  // sample: kSampleWindows windows of kSampleWindow bytes spread evenly over
  // them. When no window holds a match and the sample's bytes are close to
  // uniform, they are stored, without a look at every byte. The measure is
  // the bytes' collision entropy, -log2 of the chance that two of them are
  // equal, which is never above their entropy: from 7.9 bits a byte, no
  // prefix code saves more than 1.3 % of the stored size, less its table.
  bool looksLikeNoise(size_t start) const {
    constexpr size_t kSampleWindows = 32, kSampleWindow = 64;
    if (start < static_cast<size_t>(kDistance) || size_ - start < kStoredBytes) return false;
    const size_t end = start + kStoredBytes;
    const size_t step = (kStoredBytes - kSampleWindow - 2) / (kSampleWindows - 1);
    std::uint32_t counts[4][256] = {{0}};
    for (size_t w = 0; w < kSampleWindows; ++w) {
      size_t at = start + w * step;
      if (nextRepeat(data_, at, at + kSampleWindow, end) != at + kSampleWindow) return false;
      countBytes(data_ + at, kSampleWindow, counts);
    }
    // Equal pairs among the sample's pairs, against 2^-7.9 (1 / 238.9).
    std::uint64_t equalPairs = 0;
    for (int b = 0; b < 256; ++b) {
      std::uint64_t c = std::uint64_t(counts[0][b]) + counts[1][b] + counts[2][b] + counts[3][b];
      if (c > 1) equalPairs += c * (c - 1);
    }
    const std::uint64_t n = kSampleWindows * kSampleWindow;
    return equalPairs * 239 <= n * (n - 1);
  }

  // The entropy of the literal/length symbols in bits: a lower bound of
  // their coded size under any prefix code.
  static double entropyBits(const std::uint32_t* counts) {
    double total = 0, sum = 0;
    for (int s = 0; s < kLitLenCodes; ++s) {
      if (counts[s] == 0) continue;
      double c = counts[s];
      total += c;
      sum += c * std::log2(c);
    }
    return total * std::log2(total) - sum;
  }

  // Closes the current chunk after the last whole byte; the bits still short
  // of a byte go on in the next chunk, 12 bytes on (the CRC and its head).
  void nextChunk() {
    unsigned char* end = bits_.end();
    closeChunk(chunk_, "IDAT", static_cast<size_t>(end - (chunk_ + 8)));
    chunk_ = end + 4;
    bits_.skip(12);
  }

  void storedBlocks(size_t start, size_t end, bool last) {
    do {
      size_t size = std::min<size_t>(kStoredBytes, end - start);
      bits_.put(last && start + size == end ? 1 : 0, 1);
      bits_.put(0, 2);
      bits_.align();
      unsigned char header[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                 static_cast<unsigned char>(~size), static_cast<unsigned char>(~size >> 8)};
      bits_.bytes(header, 4);
      bits_.bytes(data_ + start, size);
      start += size;
    } while (start < end);
  }

  // The code lengths in the code-length alphabet (16: repeat, 17 and 18:
  // runs of zeros).
  static void runLengths(const std::uint8_t* length, int n, std::vector<ClSymbol>& out, std::uint32_t* counts) {
    auto emit = [&](int symbol, int extraBits, int extra) {
      ClSymbol c = {static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extraBits),
                    static_cast<std::uint8_t>(extra)};
      out.push_back(c);
      ++counts[symbol];
    };
    for (int i = 0; i < n;) {
      int value = length[i];
      int run = 1;
      while (i + run < n && length[i + run] == value) ++run;
      i += run;
      if (value == 0) {
        while (run >= 11) {
          int take = std::min(run, 138);
          emit(18, 7, take - 11);
          run -= take;
        }
        if (run >= 3) {
          emit(17, 3, run - 3);
          run = 0;
        }
        while (run-- > 0) emit(0, 0, 0);
      } else {
        emit(value, 0, 0);
        --run;
        while (run >= 3) {
          int take = std::min(run, 6);
          emit(16, 2, take - 3);
          run -= take;
        }
        while (run-- > 0) emit(value, 0, 0);
      }
    }
  }

  const unsigned char* data_;
  size_t size_;
  BitWriter bits_;
  unsigned char* chunk_;  // the head of the chunk being written
  struct Match {
    size_t at;
    unsigned length;  // 0: the end of the block
  };
  std::vector<Match> matches_;
  // The current block's code lengths in the code-length alphabet; kept
  // between blocks for its room.
  std::vector<ClSymbol> codeLengths_;
};

// Adler-32 (RFC 1950) of n bytes at p, going on from adler.
std::uint32_t adler32Of(std::uint32_t adler, const unsigned char* p, size_t n) {
#if defined(__SSE2__)
  // 16 bytes a step: the sums of bytes, of the running first sums, and of
  // the bytes weighted by their place in the step, reduced modulo 65521 after
  // at most 5,552 bytes, as zlib does, before any 32-bit lane could overflow.
  constexpr std::uint32_t kBase = 65521;
  constexpr size_t kMostSteps = 5552 / 16;
  std::uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i secondWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    size_t steps = std::min(n / 16, kMostSteps);
    n -= steps * 16;
    __m128i sums = zero, runningSums = zero, weighted = zero;
    for (size_t i = 0; i < steps; ++i, p += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      runningSums = _mm_add_epi32(runningSums, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), firstWeights),
                                                       _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), secondWeights)));
    }
    std::uint32_t a[4], b[4], c[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), runningSums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), weighted);
    std::uint64_t second = s2 + static_cast<std::uint64_t>(s1) * (steps * 16) +
                           16 * (static_cast<std::uint64_t>(b[0]) + b[2]) + std::uint64_t(c[0]) + c[1] + c[2] + c[3];
    s1 = static_cast<std::uint32_t>((s1 + static_cast<std::uint64_t>(a[0]) + a[2]) % kBase);
    s2 = static_cast<std::uint32_t>(second % kBase);
  }
  for (; n > 0; --n) {
    s1 += *p++;
    if (s1 >= kBase) s1 -= kBase;
    s2 += s1;
    if (s2 >= kBase) s2 -= kBase;
  }
  return s1 | s2 << 16;
#else
  for (size_t done = 0; done < n;) {
    size_t part = std::min<size_t>(n - done, 1u << 30);
    adler = static_cast<std::uint32_t>(::adler32(adler, p + done, static_cast<uInt>(part)));
    done += part;
  }
  return adler;
#endif
}

// One row's pixels as 8-bit RGB, less the pixels above when there are any
// (the Up filter; None without them).
void filterRow(const unsigned char* pixel, const unsigned char* above, size_t width, unsigned char* o) {
  size_t x = 0;
#if defined(__SSE2__)
  // Four pixels a step, subtracted at once; each half then turns from blue,
  // green, red, unused into red, green, blue by a byte swap. Every store
  // writes two bytes past its six, which the next step writes again: the
  // loop leaves at least one pixel to the plain loop below.
  for (; x + 5 <= width; x += 4, pixel += 16, o += 12) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    if (above != nullptr) {
      v = _mm_sub_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above)));
      above += 16;
    }
    std::uint64_t halves[2] = {static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)),
                               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)))};
    for (int h = 0; h < 2; ++h) {
      std::uint64_t rgb =
          __builtin_bswap32(static_cast<std::uint32_t>(halves[h])) >> 8 |
          static_cast<std::uint64_t>(__builtin_bswap32(static_cast<std::uint32_t>(halves[h] >> 32)) >> 8) << 24;
      std::memcpy(o + 6 * h, &rgb, 8);
    }
  }
#endif
  for (; x < width; ++x, pixel += 4, o += 3) {
    unsigned char b = pixel[0], g = pixel[1], r = pixel[2];
    if (above != nullptr) {
      b = static_cast<unsigned char>(b - above[0]);
      g = static_cast<unsigned char>(g - above[1]);
      r = static_cast<unsigned char>(r - above[2]);
      above += 4;
    }
    o[0] = r;
    o[1] = g;
    o[2] = b;
  }
}

// Rows as 8-bit RGB with their filter byte (None for the first, Up after);
// returns the Adler-32 of them all, taken row by row while each is fresh.
std::uint32_t filterRows(const CGImage& image, unsigned char* out) {
  size_t rowBytes = 1 + 3 * image.width;
  std::uint32_t adler = 1;
  for (size_t row = 0; row < image.height; ++row) {
    const unsigned char* pixel = image.pixels + row * image.bytesPerRow;
    unsigned char* o = out + row * rowBytes;
    *o = row == 0 ? 0 : 2;
    filterRow(pixel, row == 0 ? nullptr : pixel - image.bytesPerRow, image.width, o + 1);
    adler = adler32Of(adler, o, rowBytes);
  }
  return adler;
}

}  // namespace

bool encodePng(const CGImage& image, PngFile& out) {
  out = PngFile();
  if (image.width == 0 || image.height == 0 || image.width > 0x7fffffff || image.height > 0x7fffffff) return false;
  // Filtered rows, and the file's bound: every block stored at worst. Only
  // memory limits the size: the stream goes into chunks of about
  // kChunkBytes, so no chunk length comes near 2^31 - 1. The check keeps
  // the sizes below from overflowing.
  size_t rowBytes = 1 + 3 * image.width;
  if (image.height > (SIZE_MAX / 4) / rowBytes) return false;
  size_t raw = rowBytes * image.height;
  size_t bound = 8 + 25 + Deflater::bound(raw) + 12;
  // Both from the thread's spares: no fresh pages once it captured this
  // size before.
  ScratchBuffer filtered(Scratch::kRows, raw);
  ScratchBuffer bytes(Scratch::kFile, bound);
  if (!filtered || !bytes) return false;
  std::uint32_t adler = filterRows(image, filtered.get());

  unsigned char* file = bytes.get();
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::memcpy(file, signature, 8);
  unsigned char* at = file + 8;
  putUint32(at + 8, static_cast<std::uint32_t>(image.width));
  putUint32(at + 12, static_cast<std::uint32_t>(image.height));
  const unsigned char header[5] = {8, 2, 0, 0, 0};  // 8-bit RGB, deflate, adaptive filters, no interlace
  std::memcpy(at + 16, header, 5);
  at = closeChunk(at, "IHDR", 13);

  unsigned char* idat = at;
  idat[8] = 0x78;  // deflate, 32 KiB window
  idat[9] = 0x01;  // fastest, (0x7801 % 31 == 0)
  unsigned char* streamEnd;
  try {
    Deflater deflater(filtered.get(), raw, idat);
    streamEnd = deflater.run();
    idat = deflater.lastChunk();
  } catch (const std::bad_alloc&) {
    return false;
  }
  putUint32(streamEnd, adler);
  at = closeChunk(idat, "IDAT", static_cast<size_t>(streamEnd + 4 - (idat + 8)));
  at = closeChunk(at, "IEND", 0);
  out.bytes = std::move(bytes);
  out.size = static_cast<size_t>(at - file);
  return true;
}

}  // namespace apple_standin
