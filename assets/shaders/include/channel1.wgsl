// Input channel 1 of a pass, with its sampler; the bindings count on channel 0 before it.
#include "include/channel0.wgsl"
@group(1) @binding(2) var t_channel1: texture_2d<f32>;
@group(1) @binding(3) var s_channel1: sampler;
