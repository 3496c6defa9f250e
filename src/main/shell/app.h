// src/main/shell, the program shell: the command line (command_line), the SDL event loop
// (event_loop) and the events it hands over (window_event), the demo's window and its icon
// (window, window_icon), and the App below, which ties them to the Engine. main.cpp runs them in
// start-up order; this header is where to start reading.
// Layer: the roof. May include every layer below it: the floor (src/main/base, store, scene,
// music), src/engine and src/export.
//
// App: the event loop's handler. When the loop is ready it opens the window (hidden), builds the
// Engine, starts the music and shows the window, in that order, so the demo clock starts when
// the picture becomes visible. Afterwards it turns window events into actions: redraw renders a
// frame and asks for the next, resize reconfigures the surface, close or Escape asks the loop to
// end, S prints a diagnostic line; with --assets the authoring keys and the file watcher act
// through an AuthoringSession. It talks to the loop only through what its handlers return.
//
// Owns the asset store, the window and the Engine for the whole run; the Engine is declared last
// so it is released first. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <SDL.h>

#include "engine/engine.h"
#include "main/shell/authoring_session.h"
#include "main/shell/window_event.h"
#include "main/store/asset_store.h"

class App final : public WindowEventHandler {
public:
    // `authoring_root`: the --assets folder, which turns on authoring mode.
    App(AssetStore assets, RenderSize render_size, double start_seconds = 0.0,
        std::optional<std::filesystem::path> authoring_root = std::nullopt);

    LoopRequests on_ready() override;
    LoopRequests on_window_event(const WindowEvent& event) override;

private:
    AssetStore assets_;
    RenderSize render_size_;
    double start_seconds_;
    std::optional<std::filesystem::path> authoring_root_;
    std::unique_ptr<AuthoringSession> authoring_;  // only in authoring mode
    std::shared_ptr<SDL_Window> window_;
    // Built in on_ready, which the loop calls before it delivers any event (or the program ends).
    std::unique_ptr<Engine> engine_;
};
