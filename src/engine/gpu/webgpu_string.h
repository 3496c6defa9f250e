// Conversions between C++ strings and WGPUStringView, the (pointer, length) strings of WebGPU.
//
// Views only: nothing is copied or owned, so the C++ string must outlive the call it is passed
// to. Strings that Dawn hands to callbacks carry an explicit length and are not NUL-terminated.
#pragma once

#include <string_view>

#include "engine/gpu/webgpu_api.h"

// A label or code string for a descriptor; the text must outlive the WebGPU call.
inline WGPUStringView wgpu_string(std::string_view text) noexcept {
    return WGPUStringView{text.data(), text.size()};
}

// Reads a string Dawn gave us; absent and empty both read as "".
inline std::string_view to_string_view(WGPUStringView text) noexcept {
    if (text.data == nullptr) return {};
    if (text.length == WGPU_STRLEN) return std::string_view(text.data);
    return std::string_view(text.data, text.length);
}
