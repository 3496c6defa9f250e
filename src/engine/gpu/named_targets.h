// The table that resolves pass inputs and pass targets by name: image textures under their file
// name ("mirelo.jpg") and buffer-pass targets under the pass id. Keys compare exactly
// (case-sensitive); "main" is not in it unless an image or a buffer pass uses that name, because
// the frame handles the main target itself.
//
// The table owns one reference to each view (the view keeps its texture alive). Entering a name
// that is already present replaces and releases the old view. Filled while the Engine is built and
// read-only afterwards. Main thread only.
#pragma once

#include <map>
#include <string>

#include "engine/gpu/gpu_handle.h"

using NamedTargets = std::map<std::string, GpuTextureView, std::less<>>;
