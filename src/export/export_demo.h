// src/export, the export layer: offline frames to video files or PNG folders and the contact
// sheet, on the engine's renderer. Layer: may include the floor and src/engine, never the shell.
//
// `--export` for the shipped demo: the scene, its music decoded for the soundtrack, and the real
// frames from the renderer on a windowless device. No window and no audio device are opened.
// Returns the process's exit status (see run_export). A render size the GPU cannot hold is a
// RenderSizeError (gpu_frame_source.h), thrown before anything is written.
#pragma once

#include <cstdint>

#include "engine/gpu/render_size.h"
#include "export/export_request.h"

class AssetStore;

int export_demo(const ExportRequest& request, RenderSize render_size,
                const AssetStore& assets);
