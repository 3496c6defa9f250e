/*
 * Loads the scene and reads its music bytes, then opens a decoder on them. It builds the GPU frame
 * source at the render size and hands everything to run_export with the process's own console. A
 * missing or undecodable music file throws Error before any rendering or output begins.
 */
#include "export/export_demo.h"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "export/export_command.h"
#include "export/gpu_frame_source.h"
#include "main/base/error.h"
#include "main/music/sound_decoder.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"

int export_demo(const ExportRequest& request, RenderSize render_size,
                const AssetStore& assets) {
    const SceneConfig scene = load_scene(assets);
    std::optional<std::vector<std::uint8_t>> bytes = assets.read_bytes(scene.music);
    if (!bytes) throw Error("Music file not found");
    SoundDecoder::Opened music = SoundDecoder::open(std::move(*bytes));
    if (!music.decoder) {
        throw Error(fmt::format("Failed to decode music {}: {}", scene.music, music.error));
    }
    // Built before the output is opened: a render size the GPU cannot hold ends here.
    GpuFrameSource source(render_size, assets, scene);
    return run_export(request, source, *music.decoder, demo_end_seconds(scene),
                      ExportConsole::standard());
}
