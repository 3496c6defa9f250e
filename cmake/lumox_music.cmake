# The soundtrack: audio output, mixer, player, decoder, load_music and the demo clock's value.
add_library(lumox_music STATIC
  src/main/music/audio_output.cpp
  src/main/music/mixer.cpp
  src/main/music/music.cpp
  src/main/music/music_player.cpp
  src/main/music/playback_position.cpp
  src/main/music/sound.cpp
  src/main/music/sound_converter.cpp
  src/main/music/sound_decoder.cpp)
target_link_libraries(lumox_music
  PUBLIC lumox_base lumox_assets
  PRIVATE SDL2::SDL2 PkgConfig::SNDFILE Threads::Threads lumox_warnings)

lumox_add_test(music_test SOURCES tests/music_test.cpp LIBS lumox_music PkgConfig::SNDFILE
               LABELS audio TIMEOUT 120)
lumox_add_benchmark(music_bench SOURCES bench/music_bench.cpp LIBS lumox_music PkgConfig::SNDFILE)
