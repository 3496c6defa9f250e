// The key of an image asset in the named-target table: the last path component of its name.
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textures/texture_name.h"

namespace {

TEST(TextureFileName, IsTheLastPathComponent) {
    struct Case {
        std::string_view name;
        std::optional<std::string_view> key;
    };
    const std::vector<Case> cases = {
        {"assets/textures/mirelo.jpg", "mirelo.jpg"},
        {"assets/textures/qvx1-tex.jpg", "qvx1-tex.jpg"},
        {"assets/textures/deep/er/abstract.jpg", "abstract.jpg"},
        {"assets\\textures\\qvx.jpg", "qvx.jpg"},         // either separator
        {"assets/textures\\sub/x.png", "x.png"},
        {"assets/textures2/x.png", "x.png"},
        {"assets/textures/folder/", "folder"},             // a trailing separator is ignored
        {"assets/textures/a.png//", "a.png"},
        {"assets/textures/./b.png", "b.png"},
        {"assets/textures/c/.", "c"},                      // "." names no file of its own
        {"assets/textures", "textures"},
        {"assets/textures/...", "..."},                    // three dots are a plain name
        {"assets/textures/x..y", "x..y"},
        {"assets/textures/..", std::nullopt},
        {"assets/textures/a/..\\", std::nullopt},
        {"/", std::nullopt},                               // bare roots
        {"\\", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texture_file_name(c.name), c.key);
    }
}

}  // namespace
