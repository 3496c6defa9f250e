// parse_scene on arbitrary bytes: it must give a scene or an error, never crash, hang, leak or
// recurse without bound (deep nesting, cyclic and exponential aliases). The build's check of the
// files a scene names walks the same tree, so it runs on the same bytes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/scene/scene.h"
#include "main/scene/scene_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SceneParseResult result = parse_scene(text);
    // Exactly one of the two: a scene with no error, or an error with no scene.
    if (result.scene.has_value() == !result.error.empty()) __builtin_trap();
    // A scene that does not parse is the check's one problem.
    const std::vector<std::string> problems = check_scene_files(text, {"assets/dark.mp3"});
    if (!result.scene.has_value() && problems.size() != 1) __builtin_trap();
    return 0;
}
