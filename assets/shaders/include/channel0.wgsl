// Input channel 0 of a pass: the scene's first input (an image or a buffer), with its sampler.
@group(1) @binding(0) var t_channel0: texture_2d<f32>;
@group(1) @binding(1) var s_channel0: sampler;
