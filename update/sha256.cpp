/*
 * Hashes memory or a file to SHA-256 hex. Update gathers input into 64-byte blocks for Compress,
 * which picks the SHA-instruction routine or the portable one at each call. Both advance the same
 * eight state words in the same layout, so the portable switch, shared by the whole process, can
 * change between calls without altering a digest. Finish sends the padding through Update and
 * writes out the state. The file functions feed one digest chunk by chunk and return an empty
 * string on failure.
 */
#include "update/sha256.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include "core/hex.h"
#include "platform/page_buffer.h"
#include "platform/regular_file.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QST_SHA256_X86 1
#endif

namespace qst {
namespace {

// A multiple of 64, so full chunks leave nothing in block_ and reach Compress without a copy: 1
// MiB is 16384 blocks.
constexpr std::size_t kFileChunkBytes = 1u << 20;

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// CompressShaNi reads this with _mm_load_si128, which needs a 16-byte aligned address and may
// fault without one; every fourth entry is aligned too.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The FIPS 180-4 compression in plain C++, for every CPU. All 64 rounds are written out, with the working
// variables renamed instead of moved and the message schedule kept in a ring of 16 words.
#define QST_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QST_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define QST_BSIG0(x) (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22))
#define QST_BSIG1(x) (Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25))
#define QST_SSIG0(x) (Rotr(x, 7) ^ Rotr(x, 18) ^ ((x) >> 3))
#define QST_SSIG1(x) (Rotr(x, 17) ^ Rotr(x, 19) ^ ((x) >> 10))
// Schedule word i (16 and up) into its slot of the ring.
#define QST_W(i) (w[(i)&15] += QST_SSIG1(w[((i)-2) & 15]) + w[((i)-7) & 15] + QST_SSIG0(w[((i)-15) & 15]))
// Just d and h are assigned. They become the next round's e and a, so that round is passed the
// names shifted by one place instead of moving eight values. `word` must be evaluated exactly
// once, because QST_W changes the ring.
#define QST_ROUND(a, b, c, d, e, f, g, h, i, word)             \
  do {                                                         \
    std::uint32_t t1 = h + QST_BSIG1(e) + QST_CH(e, f, g) + kRound[i] + (word); \
    d += t1;                                                   \
    h = t1 + QST_BSIG0(a) + QST_MAJ(a, b, c);                  \
  } while (0)
// Eight shifts bring the names back to where they began, so groups can follow one another
// directly. W is QST_LOADED for rounds 0 to 15 and QST_W from 16 on.
#define QST_EIGHT(i, W)                                  \
  QST_ROUND(a, b, c, d, e, f, g, h, (i) + 0, W((i) + 0)); \
  QST_ROUND(h, a, b, c, d, e, f, g, (i) + 1, W((i) + 1)); \
  QST_ROUND(g, h, a, b, c, d, e, f, (i) + 2, W((i) + 2)); \
  QST_ROUND(f, g, h, a, b, c, d, e, (i) + 3, W((i) + 3)); \
  QST_ROUND(e, f, g, h, a, b, c, d, (i) + 4, W((i) + 4)); \
  QST_ROUND(d, e, f, g, h, a, b, c, (i) + 5, W((i) + 5)); \
  QST_ROUND(c, d, e, f, g, h, a, b, (i) + 6, W((i) + 6)); \
  QST_ROUND(b, c, d, e, f, g, h, a, (i) + 7, W((i) + 7))
#define QST_LOADED(i) (w[i])

void CompressPortable(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    QST_EIGHT(0, QST_LOADED);
    QST_EIGHT(8, QST_LOADED);
    QST_EIGHT(16, QST_W);
    QST_EIGHT(24, QST_W);
    QST_EIGHT(32, QST_W);
    QST_EIGHT(40, QST_W);
    QST_EIGHT(48, QST_W);
    QST_EIGHT(56, QST_W);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef QST_LOADED
#undef QST_EIGHT
#undef QST_ROUND
#undef QST_W
#undef QST_SSIG1
#undef QST_SSIG0
#undef QST_BSIG1
#undef QST_BSIG0
#undef QST_MAJ
#undef QST_CH

#if QST_SHA256_X86

// The routine also uses SSSE3 and SSE4.1 shuffles and blends, so the SHA bit alone is not enough.
// A CPU without leaf 7 fails the second query and gets the portable code.
bool CpuHasShaInstructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  bool ssse3 = (ecx & (1u << 9)) != 0;
  bool sse41 = (ecx & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  bool sha = (ebx & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}

// The same compression on the SHA extensions: the state is kept as the lane pairs ABEF and CDGH that
// sha256rnds2 works on, and the message schedule runs four words at a time.
__attribute__((target("sha,sse4.1"))) void CompressShaNi(std::uint32_t state[8], const std::uint8_t* data,
                                                         std::size_t blocks) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));     // DCBA
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));  // HGFE
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                                               // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);                                         // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                                 // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                      // CDGH

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i saved0 = state0;
    const __m128i saved1 = state1;
    __m128i m[4];
#pragma GCC unroll 16
    // Each pass runs four rounds. m is a ring of four vectors in which m[g % 4] holds words 4g to
    // 4g+3; passes 0 to 3 load them from the block.
    for (int g = 0; g < 16; ++g) {
      if (g < 4) {
        m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byte_swap);
      }
      __m128i words = _mm_add_epi32(m[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
      state1 = _mm_sha256rnds2_epu32(state1, state0, words);
      // Finish the schedule words of the next group while the rounds run.
      if (g >= 3 && g < 15) {
        // These are the words seven places before the next group's: at g = 3 this joins words 9 to
        // 12, needed for words 16 to 19. It must read m[(g + 3) % 4] before the msg1 step below
        // overwrites that slot.
        __m128i shifted = _mm_alignr_epi8(m[g % 4], m[(g + 3) % 4], 4);
        m[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(m[(g + 1) % 4], shifted), m[g % 4]);
      }
      // sha256rnds2 takes its two round inputs from the low half, so the high two move down for
      // the second pair of rounds.
      words = _mm_shuffle_epi32(words, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, words);
      // Begins the words of group g + 3, which pass g + 2 completes; it ends with g = 12 because
      // group 15 is the last.
      if (g >= 1 && g < 13) m[(g + 3) % 4] = _mm_sha256msg1_epu32(m[(g + 3) % 4], m[g % 4]);
    }
    state0 = _mm_add_epi32(state0, saved0);
    state1 = _mm_add_epi32(state1, saved1);
  }

  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

#endif

std::atomic<bool> g_force_portable{false};

bool HasShaInstructions() {
#if QST_SHA256_X86
  static const bool has = CpuHasShaInstructions();
  return has;
#else
  return false;
#endif
}

void Compress(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks) {
#if QST_SHA256_X86
  if (!g_force_portable.load(std::memory_order_relaxed) && HasShaInstructions()) {
    CompressShaNi(state, data, blocks);
    return;
  }
#endif
  CompressPortable(state, data, blocks);
}

}  // namespace

Sha256::Sha256() { std::memcpy(state_, kInitialState, sizeof(state_)); }

void Sha256::Update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  total_ += size;
  // A partly filled block goes first to keep the byte order. With 60 bytes waiting and 10 given, 4
  // complete the block and the other 6 end up at the start of block_.
  if (fill_ > 0) {
    std::size_t take = size < 64 - fill_ ? size : 64 - fill_;
    std::memcpy(block_ + fill_, bytes, take);
    fill_ += take;
    bytes += take;
    size -= take;
    if (fill_ < 64) return;
    Compress(state_, block_, 1);
    fill_ = 0;
  }
  // Whole blocks straight from the caller's bytes, without copying.
  if (size >= 64) {
    std::size_t blocks = size / 64;
    Compress(state_, bytes, blocks);
    bytes += blocks * 64;
    size -= blocks * 64;
  }
  if (size > 0) {
    std::memcpy(block_, bytes, size);
    fill_ = size;
  }
}

std::string Sha256::Finish() {
  // The 0x80 byte, zeros up to 56 bytes modulo 64, then the length in bits as 64-bit big-endian.
  std::uint64_t bits = total_ * 8;
  std::uint8_t pad[72] = {0x80};
  // Leaves room for the 8 length bytes at the end of a block. With 55 bytes waiting this is 1,
  // giving 64 in all; with 56 it is 64, so a second block is filled and pad is used to its full 72
  // bytes.
  std::size_t pad_size = (fill_ < 56 ? 56 - fill_ : 120 - fill_);
  for (int i = 0; i < 8; ++i) pad[pad_size + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  // Update raises total_ as well, so the bit count has to be taken before this call. Afterwards
  // fill_ is 0 and state_ is final.
  Update(pad, pad_size + 8);

  std::uint8_t digest[32];
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
  }
  return HexLower(digest, sizeof(digest));
}

std::string Sha256OfBytes(const void* data, std::size_t size) {
  Sha256 sha;
  sha.Update(data, size);
  return sha.Finish();
}

std::string Sha256OfFile(const std::string& path) {
  std::FILE* file = plat::OpenRegularFileForReading(path);
  if (!file) return "";
  plat::PageBuffer buffer(kFileChunkBytes);
  Sha256 sha;
  bool failed = false;
  for (;;) {
    std::size_t got = std::fread(buffer.data(), 1, kFileChunkBytes, file);
    if (got > 0) sha.Update(buffer.data(), got);
    // A short count means end of file or an error, and ferror, asked before fclose, tells which.
    // An empty file thus yields the digest of no bytes, not an empty string.
    if (got < kFileChunkBytes) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  std::fclose(file);
  if (failed) return "";
  return sha.Finish();
}

std::string Sha256OfFile(const std::filesystem::path& path) {
  // The UTF-8 text comes as char8_t, which does not convert to std::string, so it is copied unit
  // by unit.
  std::u8string utf8 = path.generic_u8string();
  return Sha256OfFile(std::string(utf8.begin(), utf8.end()));
}

bool Sha256UsesCpuInstructions() { return !g_force_portable.load() && HasShaInstructions(); }

void ForcePortableSha256ForTesting(bool portable) { g_force_portable.store(portable); }

}  // namespace qst
