// Where the demo time falls in the music's beat and bar, from the scene's tempo alone (no beat
// tracking): beat 0 falls at `beat_offset`, four beats make a bar. Pure; any thread.
#pragma once

struct Tempo {
    float bpm = 0.0f;          // zero, negative or not a number: no tempo
    float beat_offset = 0.0f;  // seconds of demo time at which beat 0 falls
};

struct BeatPhase {
    float beat = 0.0f;  // 0 on each beat, rising to just below 1 before the next
    float bar = 0.0f;   // 0 on each bar's first beat, 0.25 on its second, ...
};

constexpr int kBeatsPerBar = 4;

// Both 0 without a tempo (or at a time too far off to tell the beats apart). Times before
// beat_offset count backwards: beat -1 starts one beat before it.
BeatPhase beat_phase(const Tempo& tempo, double seconds);
