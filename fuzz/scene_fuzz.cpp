// parse_scene on arbitrary bytes: it must give a scene or an error, never crash, hang, leak or
// recurse without bound (deep nesting, cyclic and exponential aliases).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SceneParseResult result = parse_scene(std::string_view(reinterpret_cast<const char*>(data), size));
    // Exactly one of the two: a scene with no error, or an error with no scene.
    if (result.scene.has_value() == !result.error.empty()) __builtin_trap();
    return 0;
}
