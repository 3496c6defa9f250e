// The music input's spectrum row: the loudest smoothed level (the music's 150 ms release) of the
// bands from `first` up to `last`, band x centred on 20 Hz * 1000^((x + 0.5) / 512).
fn music_peak(music: texture_2d<f32>, first: u32, last: u32) -> f32 {
    var level = 0.0;
    for (var x = first; x < last; x++) {
        level = max(level, textureLoad(music, vec2<u32>(x, 0u), 0).g);
    }
    return level;
}
