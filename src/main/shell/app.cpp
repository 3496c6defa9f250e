#include "main/shell/app.h"

#include <cstdio>
#include <type_traits>

#include "main/shell/event_loop.h"
#include "main/shell/window.h"

App::App(AssetStore assets, std::uint32_t resolution)
    : assets_(std::move(assets)), resolution_(resolution) {}

void App::on_ready(EventLoop& loop) {
    if (window_) return;
    std::shared_ptr<SDL_Window> window = create_demo_window();
    std::unique_ptr<Engine> engine = Engine::create(window, assets_, resolution_);
    // Music first, then the window: the clock is the music, so it starts when the picture shows.
    engine->start_music();
    SDL_ShowWindow(window.get());
    window_ = std::move(window);
    engine_ = std::move(engine);
    // The system's first paint request; every redraw after it asks for the next.
    loop.request_redraw(window_.get());
}

void App::on_window_event(EventLoop& loop, std::uint32_t /*window_id*/, const WindowEvent& event) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, CloseRequested>) {
                loop.exit();
            } else if constexpr (std::is_same_v<E, KeyboardInput>) {
                if (!e.pressed) return;
                if (e.key == PhysicalKey::escape) {
                    loop.exit();
                } else if (e.key == PhysicalKey::s) {
                    std::fputs("'s' key pressed\n", stdout);
                    std::fflush(stdout);
                }
            } else if constexpr (std::is_same_v<E, Resized>) {
                if (engine_) engine_->resize(e.width_px, e.height_px);
            } else if constexpr (std::is_same_v<E, RedrawRequested>) {
                if (engine_) engine_->render();
                if (window_) loop.request_redraw(window_.get());
            }
        },
        event);
}
