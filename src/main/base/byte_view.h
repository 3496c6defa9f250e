// The bytes of one plain value (a uniform block), for writing it into a GPU buffer as it lies.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::as_bytes(std::span(&value, 1));
}
