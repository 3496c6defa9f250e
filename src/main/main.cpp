// Start-up: logger, command line, resolution line, event loop, asset store, App, run, exit 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

// On Windows SDL's WinMain (SDL2main) calls this main, with the arguments in UTF-8.
#include <SDL_main.h>
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "engine/gpu/render_size.h"
#include "main/base/console.h"
#include "main/base/error.h"
#include "main/base/logger.h"
#include "main/base/utf8_path.h"
#include "main/shell/app.h"
#include "main/shell/assets_folder.h"
#include "main/shell/command_line.h"
#include "main/shell/event_loop.h"
#include "main/shell/fatal.h"
#include "main/store/asset_directory.h"
#include "main/store/asset_store.h"
#ifdef LUMOX_VIDEO_EXPORT
#include "export/contact_sheet.h"
#include "export/export_command.h"
#include "export/export_demo.h"
#include "export/gpu_frame_source.h"
#include "export/interrupt_guard.h"
#endif

namespace {

#if defined(_WIN32)
// Every message is UTF-8 (paths the user typed among them); a console shows it as such only
// with its output code page set to UTF-8. The console's own page is back when the program
// ends, for the programs run in it after. Nothing happens without a console.
class Utf8Console {
public:
    Utf8Console() : previous_(GetConsoleOutputCP()) {
        if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (previous_ != 0) SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};
#endif

void write_line(const ConsoleLine& line) {
    print_line(line.text, line.stream == ConsoleLine::Stream::out ? stdout : stderr);
}

AssetStore make_asset_store(const std::optional<std::filesystem::path>& assets_root) {
    if (assets_root) return AssetStore::from_directory(*assets_root);
    AssetStore store;
    insert_embedded_assets(store);
    return store;
}

// The live demo's --assets folder, or none for the compiled-in assets: a folder that is not
// there is reported and left out, one without the scene is as fatal as a broken scene.
std::optional<std::filesystem::path> live_assets_root(const CommandLine& command_line) {
    if (!command_line.assets_dir) return std::nullopt;
    const AssetsFolderCheck folder = check_assets_folder(*command_line.assets_dir);
    switch (folder.state) {
    case AssetsFolderState::usable: return path_from_utf8(*command_line.assets_dir);
    case AssetsFolderState::missing: break;
    case AssetsFolderState::without_scene: fatal(folder.message);
    }
    write_line({ConsoleLine::Stream::err, folder.message});
    return std::nullopt;
}

#ifdef LUMOX_VIDEO_EXPORT
// The export and the contact sheet promise exit statuses: whatever stops them before the first
// frame ends the process with 2 (what was asked cannot be done: a missing --assets folder, a
// render size the GPU cannot hold) or 1 (it cannot run here: no GPU driver, a broken scene),
// never by an abort. Exporting the compiled-in demo when the user meant a folder helps nobody,
// so a bad --assets stops them too.
int run_offline(const CommandLine& command_line, RenderSize render_size) {
    std::optional<std::filesystem::path> assets_root;
    if (command_line.assets_dir) {
        const AssetsFolderCheck folder = check_assets_folder(*command_line.assets_dir);
        if (folder.state != AssetsFolderState::usable) {
            write_line({ConsoleLine::Stream::err, folder.message});
            return kExportBadRequest;
        }
        assets_root = path_from_utf8(*command_line.assets_dir);
    }
    try {
        if (command_line.contact_sheet) {
            return write_contact_sheet(path_from_utf8(*command_line.contact_sheet), render_size,
                                       make_asset_store(assets_root));
        }
        return export_demo(*command_line.export_request, render_size,
                           make_asset_store(assets_root));
    } catch (const RenderSizeError& error) {
        write_line({ConsoleLine::Stream::err, error.what()});
        return kExportBadRequest;
    } catch (const Error& error) {
        // Released on the way here: the device, the kit, the show, the output's ".part".
        write_line({ConsoleLine::Stream::err, error.what()});
        return kExportFailed;
    }
}
#else
// A build without FFmpeg refuses its options rather than open the live demo nobody asked for.
int refuse_without_ffmpeg(std::string_view option) {
    write_line({ConsoleLine::Stream::err,
                fmt::format("Error: '{}' is not available in this build (built without FFmpeg).",
                            option)});
    return 2;
}
#endif

// The program in every mode. A failure below the shell arrives here as an Error, after every
// owner between the failing call and here has been released.
int run(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine command_line = parse_command_line(args);
    for (const ConsoleLine& line : command_line.messages) write_line(line);
    if (command_line.help) return 0;
    if (command_line.failed) return 2;
    // Made once here; the renderer and the export take the size from it (the window covers the
    // display and the picture is letterboxed into it).
    const RenderSize render_size(command_line.render_height);
    if (command_line.contact_sheet || command_line.export_request) {
#ifdef LUMOX_VIDEO_EXPORT
        const int status = run_offline(command_line, render_size);
        // Everything the export made is released by now; a stop by a signal ends by it.
        std::fflush(nullptr);
        return end_by_signal_or_return(status);
#else
        return refuse_without_ffmpeg(command_line.contact_sheet ? "--contact-sheet" : "--export");
#endif
    }
    write_line({ConsoleLine::Stream::out,
                "Resolution is set to: " + std::to_string(command_line.render_height) + "p"});

    {
        EventLoop loop;
        std::optional<std::filesystem::path> authoring_root = live_assets_root(command_line);
        AssetStore assets = make_asset_store(authoring_root);  // before the root moves away
        App app(std::move(assets), render_size, command_line.start_seconds,
                std::move(authoring_root));
        loop.run(app);
        // The App (Engine, window, assets) goes before the loop shuts SDL down.
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // A GUI-subsystem program's abort() would otherwise wait on a message box; the report goes
    // to standard error like everything else.
    _set_error_mode(_OUT_TO_STDERR);
    const Utf8Console utf8_console;
#else
    // Output nobody reads any more (`lumox --export x.mp4 | head -2`, a closed terminal) must
    // not end the program: the write fails and the line is dropped.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    install_logger();
    try {
        return run(argc, argv);
    } catch (const Error& error) {
        // Start-up failures (the scene, the music, the GPU, the fonts) and a device error while
        // the demo plays end as they always have: the message, then an abnormal end. The export
        // reports its own failures after it has started writing (run_export).
        fatal(error.what());
    }
}
