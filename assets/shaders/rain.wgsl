// Neon rain with memory: channel 0 is the last frame of the rain (read back from a buffer that
// a later pass keeps), moved down and faded, so every falling head leaves a trail; channel 1 is
// the picture behind the glass, dimmed and rippled by the drops. effect1 thickens the rain.
struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32 }
@group(0) @binding(0) var<uniform> u: Uniforms;
@group(1) @binding(0) var t_channel0: texture_2d<f32>;
@group(1) @binding(1) var s_channel0: sampler;
@group(1) @binding(2) var t_channel1: texture_2d<f32>;
@group(1) @binding(3) var s_channel1: sampler;

fn hash(x: f32) -> f32 {
    return fract(sin(x * 91.345) * 47453.5453);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let uv = frag.xy / u.resolution;
    // Columns three pixels wide at 1080 lines; each has its own speed and phase.
    let columns = u.resolution.x / (3.0 * u.resolution.y / 1080.0);
    let col_id = floor(uv.x * columns);
    let speed = 0.35 + hash(col_id) * 0.9;
    let head = fract(hash(col_id + 7.0) + t * speed * 0.5);
    let density = 0.25 + 0.5 * u.effect1;
    let lit = step(1.0 - density, hash(col_id + floor(hash(col_id + 3.0) * 5.0 + t * speed * 0.5)));
    let dy = uv.y - head;
    let drop = lit * smoothstep(0.03, 0.0, abs(dy)) * smoothstep(0.5, 0.2, abs(fract(uv.x * columns) - 0.5));
    let tint = mix(vec3<f32>(0.2, 0.9, 1.0), vec3<f32>(1.0, 0.2, 0.7), hash(col_id + 11.0));
    // The trail: what this buffer held a frame ago, one pixel lower, faded.
    let prev = textureSample(t_channel0, s_channel0, uv - vec2<f32>(0.0, 2.0 / u.resolution.y)).rgb;
    let trail = prev * 0.94;
    // The scene behind the glass, bent a little where rain runs.
    let bend = vec2<f32>(sin(uv.y * 80.0 + t * 4.0), 0.0) * 0.002 * length(trail);
    let behind = pow(textureSample(t_channel1, s_channel1, uv * vec2<f32>(2.0, 1.0) + bend).rgb, vec3<f32>(2.2));
    // max, not a sum: the picture passes through the feedback without piling up.
    let col = max(max(trail, tint * drop * 1.3), behind * 0.08);
    return vec4<f32>(col, 1.0);
}
