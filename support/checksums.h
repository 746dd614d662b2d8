#pragma once

// Checksums of byte strings that files written by other programs carry: CRC-32 with zlib's
// polynomial (what Python's zlib.crc32 gives) and FNV-1a of 32 and 64 bits.

#include <array>
#include <cstddef>
#include <string_view>

#include "support/int_types.h"

namespace zem {

namespace detail {

constexpr std::array<u32, 256> buildCrc32Table() {
  std::array<u32, 256> t{};
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

constexpr std::array<u32, 256> crc32Table = buildCrc32Table();

}  // namespace detail

// Continues a CRC-32 over more bytes; start with crc 0.
constexpr u32 Crc32(const u8* bytes, std::size_t count, u32 crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < count; ++i) crc = detail::crc32Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// FNV-1a over the bytes of text, with the width's offset basis and prime.
template <typename Hash>
constexpr Hash Fnv1a(std::string_view text, Hash basis, Hash prime) {
  Hash hash = basis;
  for (const char c : text) {
    hash ^= static_cast<u8>(c);
    hash *= prime;
  }
  return hash;
}

constexpr u32 Fnv1a32(std::string_view text) { return Fnv1a<u32>(text, 2166136261u, 16777619u); }
constexpr u64 Fnv1a64(std::string_view text) { return Fnv1a<u64>(text, 0xcbf29ce484222325ULL, 0x100000001b3ULL); }

}  // namespace zem
