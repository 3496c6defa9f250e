// Decodes the first gzip member (RFC 1952) of a byte buffer held in memory, with libdeflate.
//
// The header's optional fields are parsed and skipped, the trailer's CRC-32 and length are
// verified, and whatever follows the first member is ignored. Because trailing bytes make the
// buffer's last four bytes meaningless, the recorded length is only a first guess at the output
// size: a wrong guess costs a retry, never a wrong answer. The output is never allowed to grow
// past what deflate can produce from the input's size, so a forged length cannot make it
// allocate more than about 1032 bytes per input byte.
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

// The most output a gzip member of `member_bytes` bytes can decode to (deflate's best case is
// 258 bytes for 2 bits).
std::size_t max_gzip_output_bytes(std::size_t member_bytes);
