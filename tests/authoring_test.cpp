// Authoring mode's pure parts: what each key does at a given time and the status line, and the
// file watcher on a real folder.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/shell/authoring_keys.h"
#include "main/shell/authoring_loop.h"
#include "main/shell/hud_lines.h"
#include "main/shell/file_watcher.h"
#include "support/test_files.h"

namespace {

// Three phases with a gap from 30 to 40 s. The middle phase has no name, so the status line shows
// it by index.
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
        // An empty kind means the key does nothing; target is checked only for seeks.
        std::optional<Kind> kind;  // nothing: the key does nothing
        double target = 0.0;
    };
    // Plain arrows step 1 s and shifted arrows 10 s, never below 0. Page Down goes to the first
    // phase start strictly after now, and does nothing past the last start. Page Up goes to the
    // current phase's start, or to the start before it just past that start.
    const KeyCase table[] = {
        {PhysicalKey::space, false, 5.0, Kind::toggle_pause},
        {PhysicalKey::r, false, 5.0, Kind::reload},
        {PhysicalKey::h, false, 5.0, Kind::toggle_hud},
        {PhysicalKey::l, false, 35.0, Kind::toggle_loop},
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
        // The second KeyboardInput field is false here, and the code expects no action for such a
        // release, whatever the key.
        EXPECT_FALSE(authoring_action(KeyboardInput{c.key, false, c.shift}, c.now, scene))
            << "releases do nothing";
    }
}

TEST(AuthoringKeys, StatusNamesThePhaseOrItsIndex) {
    const SceneConfig scene = three_phases();
    EXPECT_EQ(status_line(3.0, scene, false), "time 3.00 s, phase intro, playing");
    // Time is shown to two decimals. The unnamed phase appears as its index, 1.
    EXPECT_EQ(status_line(12.345, scene, true), "time 12.35 s, phase 1, paused");
    // In the gap between phases, and after the last one, the phase reads none.
    EXPECT_EQ(status_line(35.0, scene, false), "time 35.00 s, phase none, playing");
    EXPECT_EQ(status_line(45.0, scene, false), "time 45.00 s, phase none, playing");
    // The optional fourth argument adds ", loop" after the playing state.
    EXPECT_EQ(status_line(12.345, scene, false, true), "time 12.35 s, phase 1, playing, loop");
}

TEST(AuthoringLoop, TheRegionIsThePhaseOrTheGapAroundNow) {
    const SceneConfig scene = three_phases();  // intro 0-10, 1 10-30, end 40-45
    struct Case {
        double now;
        std::optional<LoopRegion> region;
    };
    // A phase runs from its start up to, but not including, its end. Between phases the region is
    // the gap. After the last phase there is no region.
    const Case table[] = {
        {0.0, LoopRegion{0.0, 10.0}},
        {9.99, LoopRegion{0.0, 10.0}},
        {10.0, LoopRegion{10.0, 30.0}},  // a phase's end belongs to the next
        {30.0, LoopRegion{30.0, 40.0}},  // the gap between two phases
        {35.0, LoopRegion{30.0, 40.0}},
        {44.0, LoopRegion{40.0, 45.0}},
        {45.0, std::nullopt},  // after the last phase there is no end to loop at
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << "at " << c.now);
        EXPECT_EQ(loop_region(c.now, scene), c.region);
    }

    SceneConfig late = three_phases();
    // With the first phase removed, the gap before the first start at 10 s runs from 0.
    late.phases.erase(late.phases.begin());  // nothing before 10 s: the gap starts at 0
    EXPECT_EQ(loop_region(4.0, late), (LoopRegion{0.0, 10.0}));
}

TEST(AuthoringLoop, NeverSeeksBeforeTheMusicStarts) {
    // A phase starting before 0 loops from 0: the music has nothing earlier to seek to.
    SceneConfig early = three_phases();
    early.phases[0].start = -2.0f;
    early.phases[0].duration = 5.0f;
    // The phase spans -2 to 3 s, so its region is clamped to start at 0. The gap after it runs
    // from 3 to 10 s.
    EXPECT_EQ(loop_region(1.0, early), (LoopRegion{0.0, 3.0}));
    EXPECT_EQ(loop_region(4.0, early), (LoopRegion{3.0, 10.0}));  // the gap after it

    struct Case {
        double seconds;
        PlaybackPosition position;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // seek_position splits seconds into whole seconds and nanoseconds. Negative values, negative
    // infinity and NaN give zero. 0.9999999999 rounds up to {1, 0}, never to a nanosecond count of
    // 10^9. Anything past 10^9 seconds is capped there.
    const Case table[] = {
        {12.5, {12, 500'000'000}},
        {0.0, {0, 0}},
        {-2.0, {0, 0}},  // a phase start before 0
        {-inf, {0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 0}},
        {0.9999999999, {1, 0}},
        {1e30, {1'000'000'000, 0}},  // past any music: the player stops at its end
        {inf, {1'000'000'000, 0}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << "seek to " << c.seconds);
        EXPECT_EQ(seek_position(c.seconds), c.position);
    }
}

TEST(AuthoringLoop, TheShownTimeNeverLeavesTheRegion) {
    const LoopRegion region{10.0, 30.0};
    struct Case {
        const char* what;
        double now;
        bool pending;
        double shown;
        bool seek;
        bool pending_after;
        bool music_ended = false;  // the music played to its end (a little short of 30 s)
    };
    // Past the end, the shown time wraps by the region length: 75.0 is 65 s past the start, 65 mod
    // 20 is 5, so 15.0. A pending seek suppresses a second seek. Ended music seeks as if at the
    // end.
    const Case table[] = {
        {"inside: the music's own time", 12.5, false, 12.5, false, false},
        {"the seek landed: no longer pending", 10.0, true, 10.0, false, false},
        {"at the end: seek, shown from the start", 30.0, false, 10.0, true, true},
        {"past the end, seek on its way: wrapped, no second seek", 30.25, true, 10.25, false,
         true},
        {"far past the end (a stall): still inside", 75.0, false, 15.0, true, true},
        {"a hair before the start after the seek: the start", 9.9999, true, 10.0, false, true},
        {"the music ended inside the region: seek, shown from the start", 29.99, false, 10.0, true,
         true, true},
        {"ended, the seek on its way: no second seek", 29.99, true, 10.0, false, true, true},
        {"ended past the region: wrapped as at its end", 30.5, false, 10.5, true, true, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const LoopFrame frame = loop_frame(c.now, region, c.pending, c.music_ended);
        EXPECT_NEAR(frame.shown_seconds, c.shown, 1e-9);
        // Whatever the case, the shown time stays within [start, end).
        EXPECT_GE(frame.shown_seconds, region.start_seconds);
        EXPECT_LT(frame.shown_seconds, region.end_seconds);
        EXPECT_EQ(frame.seek_to_start, c.seek);
        EXPECT_EQ(frame.seek_pending, c.pending_after);
    }
}

TEST(Hud, LinesShowWhatTheSessionKnows) {
    HudState bare;
    bare.demo_time_seconds = 12.345;
    bare.phase = "tunnel";
    bare.phase_elapsed_seconds = 2.345;
    bare.frames_per_second = 59.6;
    bare.frame_cpu_ms = 1.234;
    // 59.6 fps rounds to 60. Without pass timings the GPU line reads n/a.
    EXPECT_EQ(hud_lines(bare), (std::vector<std::string>{
                                   "time 12.35 s", "phase tunnel  +2.35 s",
                                   "60 fps  cpu 1.23 ms", "gpu n/a"}));

    HudState full = bare;
    full.tempo = HudTempo{120.0, 0.5};
    full.looping = true;
    full.phase = "none";
    full.phase_elapsed_seconds.reset();
    full.gpu_pass_ms = std::vector<std::pair<std::string, double>>{{"Phase Pass", 0.5}};
    full.tracks = {{"glow", 0.25}};
    // At 120 bpm from 0.5 s, time 12.345 gives (12.345 - 0.5) * 2 = 23.69 beats, so beat index 23:
    // bar 23 / 4 + 1 = 6, beat 23 % 4 + 1 = 4. With no elapsed time the phase line drops its
    // offset. Track values show three decimals.
    EXPECT_EQ(hud_lines(full), (std::vector<std::string>{
                                   "time 12.35 s  bar 6:4  loop", "phase none",
                                   "60 fps  cpu 1.23 ms", "gpu Phase Pass 0.50 ms",
                                   "glow 0.250"}));
}

TEST(Hud, BarAndBeatCountFromOne) {
    const HudTempo tempo{120.0, 1.0};  // a beat every half second from 1 s
    struct Case {
        double t;
        const char* expected;
    };
    // Beat index is floor((t - 1) * 2): 3.0 gives 4, bar 2 beat 1. 0.99 gives -1, which floors to
    // bar 0 beat 4. -1.0 gives -4, bar 0 beat 1.
    const Case table[] = {
        {1.0, "1:1"}, {1.49, "1:1"}, {1.5, "1:2"}, {2.99, "1:4"}, {3.0, "2:1"},
        {0.99, "0:4"},  // the beat before the first
        {-1.0, "0:1"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << "at " << c.t);
        EXPECT_EQ(bar_beat(c.t, tempo), c.expected);
    }
}

TEST(Hud, LeavesTheBarOutWhenTheBeatIsNoCountableNumber) {
    struct Case {
        const char* what;
        double bpm;
        double t;
        const char* time_line;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The bar is left out when the beat count cannot be an integer: far too many beats at 1e20
    // bpm, infinite tempos, and the NaN from infinity times zero.
    const Case table[] = {
        {"an ordinary tempo", 120.0, 12.0, "time 12.00 s  bar 7:1"},
        {"1e20 bpm at the first beat: beat 0", 1e20, 0.0, "time 0.00 s  bar 1:1"},
        {"1e20 bpm later: too many beats for an integer", 1e20, 12.0, "time 12.00 s"},
        {"1e20 bpm before the first beat", 1e20, -12.0, "time -12.00 s"},
        {"an infinite tempo", inf, 12.0, "time 12.00 s"},
        {"an infinite tempo at the first beat (inf times 0)", inf, 0.0, "time 0.00 s"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        HudState state;
        state.demo_time_seconds = c.t;
        state.tempo = HudTempo{c.bpm, 0.0};
        EXPECT_EQ(hud_lines(state).front(), c.time_line);
    }
}

// Polls the watcher like the event loop does until it reports something or half a second passes.
std::vector<std::string> changes_within_half_a_second(FileWatcher& watcher) {
    // Half a second is the longest the test waits for one batch of changes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        std::vector<std::string> changed = watcher.changes();
        // Returns the first nonempty batch. At the deadline it returns whatever came, which may be
        // empty.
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
    // Files that existed before the watcher started are not reported.
    EXPECT_TRUE(watcher.changes().empty()) << "nothing yet";

    write_text_file(root.path() / "assets/shaders/a.wgsl", "b");
    // Two quick writes to one file must come back as a single name.
    write_text_file(root.path() / "assets/shaders/a.wgsl", "c");
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/shaders/a.wgsl"});

    // An editor's save: written beside the file, then renamed over it.
    write_text_file(root.path() / "assets/scene.yml.tmp", "b");
    std::filesystem::rename(root.path() / "assets/scene.yml.tmp", root.path() / "assets/scene.yml");
    const std::vector<std::string> renamed = changes_within_half_a_second(watcher);
    // Only membership is checked, since the batch may also name the temporary file under assets.
    EXPECT_NE(std::find(renamed.begin(), renamed.end(), "assets/scene.yml"), renamed.end());

    write_text_file(root.path() / "outside.txt", "b");
    std::filesystem::remove(root.path() / "assets/shaders/a.wgsl");
    // outside.txt lies outside assets, so only the removed shader is reported.
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/shaders/a.wgsl"});
    // Reading changes empties the queue, so an immediate second call finds nothing.
    EXPECT_TRUE(watcher.changes().empty());
}

TEST(FileWatcher, WatchesFoldersMadeWhileRunningAndLetsGoOfRemovedOnes) {
    TempFolder root;
    std::filesystem::create_directories(root.path() / "assets");
    write_text_file(root.path() / "assets/scene.yml", "a");
    FileWatcher watcher(root.path());

    // Written at once after the folders appear, perhaps before their watch: still reported.
    std::filesystem::create_directories(root.path() / "assets/new/deeper");
    write_text_file(root.path() / "assets/new/deeper/a.wgsl", "a");
    // The watcher reports a file even when it is written before the new folders' watches may be in
    // place.
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/new/deeper/a.wgsl"});
    write_text_file(root.path() / "assets/new/deeper/a.wgsl", "b");
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/new/deeper/a.wgsl"});

    // A folder moved in brings its files.
    std::filesystem::create_directories(root.path() / "elsewhere/sub");
    write_text_file(root.path() / "elsewhere/sub/b.wgsl", "a");
    std::filesystem::rename(root.path() / "elsewhere", root.path() / "assets/moved_in");
    // Only the file inside the moved-in folder is reported, by its new name.
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/moved_in/sub/b.wgsl"});

    // Moved out of the assets, its files are no asset's any more.
    std::filesystem::rename(root.path() / "assets/new", root.path() / "gone");
    // The result is discarded; this call only drains the events from the move.
    changes_within_half_a_second(watcher);
    write_text_file(root.path() / "gone/deeper/a.wgsl", "c");
    // After the move out, writes under the old folder are no longer reported.
    EXPECT_TRUE(changes_within_half_a_second(watcher).empty());

    // Deleted and made again under the same name: watched afresh.
    std::filesystem::remove_all(root.path() / "assets/moved_in");
    changes_within_half_a_second(watcher);
    std::filesystem::create_directories(root.path() / "assets/moved_in");
    // Draining twice separates the removal's events from the re-creation's.
    changes_within_half_a_second(watcher);
    write_text_file(root.path() / "assets/moved_in/c.wgsl", "a");
    // The re-created folder is watched again, so the new file is reported by name.
    EXPECT_EQ(changes_within_half_a_second(watcher),
              std::vector<std::string>{"assets/moved_in/c.wgsl"});
}

}  // namespace
