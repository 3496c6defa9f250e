/*
 * Implements App's two loop handlers: on_ready sets up the window, Engine and optional
 * AuthoringSession before anything renders, and on_window_event sends each event variant to the
 * engine or session and turns it into loop requests.
 */
#include "main/shell/app.h"

#include <cstdio>
#include <type_traits>

#include "main/music/smooth_clock.h"
#include "main/shell/window.h"

App::App(AssetStore assets, RenderSize render_size, double start_seconds,
         std::optional<std::filesystem::path> authoring_root)
    : assets_(std::move(assets)),
      render_size_(render_size),
      start_seconds_(start_seconds),
      authoring_root_(std::move(authoring_root)) {}

LoopRequests App::on_ready() {
    std::shared_ptr<SDL_Window> window = create_demo_window();
    const MusicOptions music{
        .start = from_nanoseconds(static_cast<std::uint64_t>(start_seconds_ * 1e9 + 0.5)),
        .seekable = authoring_root_.has_value(),
    };
    // Window and engine stay in locals until music has started and the window is shown, and only
    // then move into the members.
    std::unique_ptr<Engine> engine =
        Engine::create(FrameWindow{.native = window}, assets_, render_size_, music);
    // Watching starts once the first build has read every file.
    if (authoring_root_) {
        authoring_ = std::make_unique<AuthoringSession>(*authoring_root_, *engine, assets_);
    }
    // Music first, then the window: the clock is the music, so it starts when the picture shows.
    engine->start_music();
    SDL_ShowWindow(window.get());
    window_ = std::move(window);
    engine_ = std::move(engine);
    // The system's first paint request; every redraw after it asks for the next.
    return {.redraw = window_.get()};
}

LoopRequests App::on_window_event(const WindowEvent& event) {
    // The last branch asserts that RedrawRequested is the only type left, so an added event type
    // fails to compile until it gets a branch.
    return std::visit(
        [&](const auto& e) -> LoopRequests {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, CloseRequested>) {
                return {.exit = true};
            } else if constexpr (std::is_same_v<E, KeyboardInput>) {
                // Escape ends the loop before the authoring session sees the key.
                if (e.pressed && e.key == PhysicalKey::escape) return {.exit = true};
                if (e.pressed && e.key == PhysicalKey::s) {
                    std::fputs("'s' key pressed\n", stdout);
                    std::fflush(stdout);
                }
                // Every other key event, 's' included, reaches the session in authoring mode.
                if (authoring_) authoring_->on_key(e, *engine_, assets_);
                return {};
            } else if constexpr (std::is_same_v<E, Resized>) {
                engine_->resize(e.width_px, e.height_px);
                return {};
            } else {
                static_assert(std::is_same_v<E, RedrawRequested>);
                // In authoring mode the session prepares and draws the frame in place of
                // engine_->render().
                if (authoring_) {
                    authoring_->before_frame(*engine_, assets_);
                    authoring_->render(*engine_);
                } else {
                    engine_->render();
                }
                // Returning the window again keeps the redraw chain going; without it no further
                // frame would be requested.
                return {.redraw = window_.get()};
            }
        },
        event);
}
