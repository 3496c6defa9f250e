// `--assets <dir>` looked at before anything is read from it, so that what is wrong with it is
// said with the path it concerns: a folder that is not there, or one without the scene file the
// demo starts from (the assets folder itself given instead of the folder above it, say).
// What the program does about it is the caller's: the live demo reports a missing folder and
// plays the compiled-in assets; the export modes stop.
// Reads the file system; main thread.
#pragma once

#include <string>
#include <string_view>

enum class AssetsFolderState { usable, missing, without_scene };

struct AssetsFolderCheck {
    AssetsFolderState state = AssetsFolderState::usable;
    std::string message;  // the line for standard error; empty when usable
};

// `dir` is the option's value as typed (UTF-8).
AssetsFolderCheck check_assets_folder(std::string_view dir);
