// One triangle that covers the whole target: vertices (-1,-1), (3,-1), (-1,3).
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let x = 2.0 * f32((i << 1u) & 2u) - 1.0;
    let y = 2.0 * f32(i & 2u) - 1.0;
    return vec4<f32>(x, y, 0.0, 1.0);
}
