// App: the event loop's handler. When the loop is ready it opens the window (hidden), builds the
// Engine, starts the music and shows the window, in that order, so the demo clock starts when
// the picture becomes visible. Afterwards it turns window events into actions: redraw renders a
// frame and asks for the next, resize reconfigures the surface, close or Escape ends the loop,
// S prints a diagnostic line.
//
// Owns the asset store, the window and the Engine for the whole run; the Engine is declared last
// so it is released first. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "engine/engine.h"
#include "main/store/asset_store.h"
#include "main/shell/window_event.h"

class EventLoop;

class App {
public:
    App(AssetStore assets, std::uint32_t resolution);

    void on_ready(EventLoop& loop);
    void on_window_event(EventLoop& loop, std::uint32_t window_id, const WindowEvent& event);

private:
    AssetStore assets_;
    std::uint32_t resolution_;
    std::shared_ptr<SDL_Window> window_;
    std::unique_ptr<Engine> engine_;  // absent until the window exists
};
