// Authoring mode's pure parts: what each key does at a given time and the status line, and the
// file watcher on a real folder.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/shell/authoring_keys.h"
#include "main/shell/file_watcher.h"
#include "support/test_files.h"

namespace {

SceneConfig three_phases() {
    SceneConfig scene;
    const struct { const char* name; float start, duration; } phases[] = {
        {"intro", 0.0f, 10.0f}, {"", 10.0f, 20.0f}, {"end", 40.0f, 5.0f}};
    for (const auto& p : phases) {
        PhaseDef def;
        def.name = p.name;
        def.start = p.start;
        def.duration = p.duration;
        scene.phases.push_back(def);
    }
    return scene;
}

TEST(AuthoringKeys, EachKeyMovesTheMusicAsDocumented) {
    using Kind = AuthoringAction::Kind;
    const SceneConfig scene = three_phases();
    struct KeyCase {
        PhysicalKey key;
        bool shift;
        double now;
        std::optional<Kind> kind;  // nothing: the key does nothing
        double target = 0.0;
    };
    const KeyCase table[] = {
        {PhysicalKey::space, false, 5.0, Kind::toggle_pause},
        {PhysicalKey::r, false, 5.0, Kind::reload},
        {PhysicalKey::home, false, 33.0, Kind::seek, 0.0},
        {PhysicalKey::right, false, 5.0, Kind::seek, 6.0},
        {PhysicalKey::right, true, 5.0, Kind::seek, 15.0},
        {PhysicalKey::left, false, 5.5, Kind::seek, 4.5},
        {PhysicalKey::left, true, 12.0, Kind::seek, 2.0},
        {PhysicalKey::left, true, 3.0, Kind::seek, 0.0},  // never before the start
        {PhysicalKey::page_down, false, 5.0, Kind::seek, 10.0},
        {PhysicalKey::page_down, false, 10.0, Kind::seek, 40.0},  // already at a start: the next
        {PhysicalKey::page_down, false, 35.0, Kind::seek, 40.0},  // between phases
        {PhysicalKey::page_down, false, 41.0, std::nullopt},  // after the last start
        {PhysicalKey::page_up, false, 15.0, Kind::seek, 10.0},  // the current phase's start
        {PhysicalKey::page_up, false, 10.1, Kind::seek, 0.0},  // just past it: the one before
        {PhysicalKey::page_up, false, 42.0, Kind::seek, 40.0},
        {PhysicalKey::page_up, false, 0.0, Kind::seek, 0.0},
        {PhysicalKey::s, false, 5.0, std::nullopt},
        {PhysicalKey::escape, false, 5.0, std::nullopt},
    };
    for (const KeyCase& c : table) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " shift "
                                        << c.shift << " at " << c.now);
        const auto action =
            authoring_action(KeyboardInput{c.key, true, c.shift}, c.now, scene);
        ASSERT_EQ(action.has_value(), c.kind.has_value());
        if (!action) continue;
        EXPECT_EQ(action->kind, *c.kind);
        if (action->kind == Kind::seek) {
            EXPECT_DOUBLE_EQ(action->seek_seconds, c.target);
        }
        EXPECT_FALSE(authoring_action(KeyboardInput{c.key, false, c.shift}, c.now, scene))
            << "releases do nothing";
    }
}

TEST(AuthoringKeys, StatusNamesThePhaseOrItsIndex) {
    const SceneConfig scene = three_phases();
    EXPECT_EQ(status_line(3.0, scene, false), "time 3.00 s, phase intro, playing");
    EXPECT_EQ(status_line(12.345, scene, true), "time 12.35 s, phase 1, paused");
    EXPECT_EQ(status_line(35.0, scene, false), "time 35.00 s, phase none, playing");
    EXPECT_EQ(status_line(45.0, scene, false), "time 45.00 s, phase none, playing");
}

// Polls the watcher like the event loop does until it reports something or half a second passes.
std::vector<std::string> changes_within_half_a_second(FileWatcher& watcher) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        std::vector<std::string> changed = watcher.changes();
        if (!changed.empty() || std::chrono::steady_clock::now() > deadline) return changed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(FileWatcher, ReportsEachSavedAssetOnceByName) {
    TempFolder root;
    std::filesystem::create_directories(root.path() / "assets/shaders");
    write_text_file(root.path() / "assets/scene.yml", "a");
    write_text_file(root.path() / "assets/shaders/a.wgsl", "a");
    write_text_file(root.path() / "outside.txt", "a");
    FileWatcher watcher(root.path());
    EXPECT_TRUE(watcher.changes().empty()) << "nothing yet";

    write_text_file(root.path() / "assets/shaders/a.wgsl", "b");
    write_text_file(root.path() / "assets/shaders/a.wgsl", "c");
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/shaders/a.wgsl"});

    // An editor's save: written beside the file, then renamed over it.
    write_text_file(root.path() / "assets/scene.yml.tmp", "b");
    std::filesystem::rename(root.path() / "assets/scene.yml.tmp", root.path() / "assets/scene.yml");
    const std::vector<std::string> renamed = changes_within_half_a_second(watcher);
    EXPECT_NE(std::find(renamed.begin(), renamed.end(), "assets/scene.yml"), renamed.end());

    write_text_file(root.path() / "outside.txt", "b");
    std::filesystem::remove(root.path() / "assets/shaders/a.wgsl");
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/shaders/a.wgsl"});
    EXPECT_TRUE(watcher.changes().empty());
}

}  // namespace
