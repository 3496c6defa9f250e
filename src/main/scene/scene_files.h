// The asset files a scene names, checked against the files that are there: the build runs this
// on the scene it packs, so a scene that names a file nobody added fails the build at the
// scene's line instead of playing with a stand-in (a built-in shader, the dummy texture).
//
// Checked: the `music` value (a full asset name); every pass's `shader` (a name under
// "assets/shaders/"); every pass input that reads as an image's file name (it ends in .jpg,
// .jpeg or .png, any case) and is neither a buffer id of the scene nor a reserved input
// ("music", "tracks"): some asset under "assets/textures" must have that file name. Other input
// names are buffer ids or nothing at all, which the renderer answers with the dummy texture.
// Pure; the caller owns everything.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// One line per problem, in the order the scene names them, each beginning with where:
//   assets/scene.yml:42:17: shader "glow.wgsl" has no file assets/shaders/glow.wgsl
// A scene that does not parse gives its parse error as the one problem.
std::vector<std::string> check_scene_files(std::string_view scene_text,
                                           const std::set<std::string>& asset_names);
