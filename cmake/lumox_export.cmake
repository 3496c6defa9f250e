# Video and PNG export: the frame loop, the H.264/AAC writer (FFmpeg) and the PNG writer, fed by
# any frame source. The pure request arithmetic is built with the command line (lumox_cli).
add_library(lumox_export STATIC
  src/export/aac_track.cpp
  src/export/encoder_output.cpp
  src/export/export_command.cpp
  src/export/ffmpeg_log.cpp
  src/export/export_pipeline.cpp
  src/export/export_progress.cpp
  src/export/frame_queue.cpp
  src/export/h264_track.cpp
  src/export/interrupt_guard.cpp
  src/export/png_sequence_writer.cpp
  src/export/soundtrack_reader.cpp
  src/export/video_file_writer.cpp)
target_link_libraries(lumox_export
  PUBLIC lumox_base lumox_music lumox_cli
  PRIVATE PkgConfig::FFMPEG PkgConfig::STB PkgConfig::SNDFILE Threads::Threads lumox_warnings)

if(LUMOX_BUILD_TESTS OR LUMOX_BUILD_BENCHMARKS)
  # Frames drawn on the CPU from the time alone, standing in for the renderer.
  add_library(lumox_export_test_support STATIC tests/support/synthetic_frames.cpp)
  target_include_directories(lumox_export_test_support PUBLIC "${CMAKE_SOURCE_DIR}/src"
                                                              "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(lumox_export_test_support PRIVATE lumox_warnings)
endif()

lumox_add_test(export_test SOURCES tests/export_test.cpp
               LIBS lumox_export lumox_export_test_support PkgConfig::FFMPEG PkgConfig::STB
                    PkgConfig::SNDFILE
               TIMEOUT 300)
lumox_add_benchmark(export_bench SOURCES bench/export_bench.cpp
                    LIBS lumox_export lumox_export_test_support PkgConfig::FFMPEG)
