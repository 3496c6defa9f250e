// What every pass shader is given: the target's size in pixels, the seconds since its phase
// began and effect1, the post-processing curve (the C++ mirror: PhaseUniforms in
// src/engine/render/uniform_blocks.h).
struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32 }
@group(0) @binding(0) var<uniform> u: Uniforms;
