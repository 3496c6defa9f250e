// `--export` for the shipped demo: the scene, its music decoded for the soundtrack, and the real
// frames from the renderer on a windowless device. No window and no audio device are opened.
// Returns the process's exit status (see run_export).
#pragma once

#include <cstdint>

#include "export/export_request.h"

class AssetStore;

int export_demo(const ExportRequest& request, std::uint32_t render_height,
                const AssetStore& assets);
