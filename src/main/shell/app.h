// src/main/shell, the program shell: the command line (command_line), the SDL event loop
// (event_loop) and the events it hands over (window_event), the demo's window and its icon
// (window, window_icon), and the App below, which ties them to the Engine. main.cpp runs them in
// start-up order; this header is where to start reading.
//
// App: the event loop's handler. When the loop is ready it opens the window (hidden), builds the
// Engine, starts the music and shows the window, in that order, so the demo clock starts when
// the picture becomes visible. Afterwards it turns window events into actions: redraw renders a
// frame and asks for the next, resize reconfigures the surface, close or Escape asks the loop to
// end, S prints a diagnostic line. It talks to the loop only through what its handlers return.
//
// Owns the asset store, the window and the Engine for the whole run; the Engine is declared last
// so it is released first. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "engine/engine.h"
#include "main/shell/window_event.h"
#include "main/store/asset_store.h"

class App final : public WindowEventHandler {
public:
    App(AssetStore assets, std::uint32_t render_height);

    LoopRequests on_ready() override;
    LoopRequests on_window_event(const WindowEvent& event) override;

private:
    AssetStore assets_;
    std::uint32_t render_height_;
    std::shared_ptr<SDL_Window> window_;
    // Built in on_ready, which the loop calls before it delivers any event (or the program ends).
    std::unique_ptr<Engine> engine_;
};
