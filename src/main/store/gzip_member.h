// Decodes the first gzip member (RFC 1952) of a byte buffer held in memory, with libdeflate.
//
// The header's optional fields are parsed and skipped, the trailer's CRC-32 and length are
// verified, and whatever follows the first member is ignored. Because trailing bytes make the
// buffer's last four bytes meaningless (and untrusted), the recorded length is only a first guess
// at the output size, and one bounded by a small multiple of the input: a forged length can never
// make the first allocation large. From there the output grows only when inflation reports that
// it needs more room, doubling, and never past what deflate can produce from the input's size.
// A wrong guess costs a retry, never a wrong answer.
// Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Absent when the buffer does not start with a complete, intact gzip member.
std::optional<std::vector<std::uint8_t>> inflate_first_gzip_member(
    std::span<const std::uint8_t> gzip);

// The output buffer the first attempt uses: the member's recorded length, but at most a few bytes
// per input byte (plus a small floor), since that length may come from bytes after the member.
std::size_t first_gzip_output_guess(std::size_t member_bytes, std::uint32_t recorded_bytes);

// The most output a gzip member of `member_bytes` bytes can decode to (deflate's best case is
// 258 bytes for 2 bits).
std::size_t max_gzip_output_bytes(std::size_t member_bytes);
