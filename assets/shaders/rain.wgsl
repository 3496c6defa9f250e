// Neon rain with memory: channel 0 is the last frame of the rain (read back from a buffer that
// a later pass keeps), moved down and faded, so every falling head leaves a trail; channel 1 is
// the picture behind the glass, which colours the drops. effect1 thickens the rain.
#include "include/uniforms.wgsl"
#include "include/channel1.wgsl"

// Sine-free, so neighbouring columns stay independent even for column numbers in the
// thousands, where sin() loses precision.
fn hash(x: f32) -> f32 {
    var p = fract(x * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let uv = frag.xy / u.resolution;
    // Columns three pixels wide at 1080 lines (never under two pixels, or they alias); each has
    // its own speed and phase.
    let columns = floor(u.resolution.x / max(3.0 * u.resolution.y / 1080.0, 2.0));
    let col_id = floor(uv.x * columns);
    let speed = 0.35 + hash(col_id) * 0.9;
    let head = fract(hash(col_id + 7.0) + t * speed * 0.5);
    let density = 0.25 + 0.5 * u.effect1;
    let lit = step(1.0 - density, hash(col_id + floor(hash(col_id + 3.0) * 5.0 + t * speed * 0.5)));
    let dy = uv.y - head;
    let drop = lit * (1.0 - smoothstep(0.0, 0.03, abs(dy))) * (1.0 - smoothstep(0.2, 0.5, abs(fract(uv.x * columns) - 0.5)));
    let tint = mix(vec3<f32>(0.2, 0.9, 1.0), vec3<f32>(1.0, 0.2, 0.7), hash(col_id + 11.0));
    // The trail: what this buffer held a frame ago, one pixel lower, faded.
    // An explicit level: the buffer has one, and no anisotropic footprint may blur the trail.
    let prev = textureSampleLevel(t_channel0, s_channel0, uv - vec2<f32>(0.0, 2.0 / u.resolution.y), 0.0).rgb;
    let trail = prev * 0.94;
    // Each drop takes its colour from the picture behind the glass at that spot. The picture
    // itself is not drawn: whatever this pass writes comes back through the trail, and a
    // background would smear down the screen with it.
    let behind = pow(textureSample(t_channel1, s_channel1, uv * vec2<f32>(2.0, 1.0)).rgb, vec3<f32>(2.2));
    let colour = mix(tint, behind * 3.0 + tint * 0.3, 0.5);
    let col = max(trail, colour * drop * 1.3);
    return vec4<f32>(col, 1.0);
}
