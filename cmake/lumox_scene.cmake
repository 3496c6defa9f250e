# The scene description: yaml-cpp's events become a small tree, the tree becomes SceneConfig.
add_library(lumox_scene STATIC
  src/main/scene/yaml_tree.cpp
  src/main/scene/yaml_scalar.cpp
  src/main/scene/scene.cpp
  src/main/scene/scene_load.cpp)
target_include_directories(lumox_scene PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lumox_scene PUBLIC lumox_base lumox_assets PRIVATE yaml-cpp fmt::fmt lumox_warnings)

lumox_add_test(scene_test SOURCES tests/scene_test.cpp LIBS lumox_scene)

if(COMMAND lumox_add_fuzzer)
  lumox_add_fuzzer(scene_fuzz SOURCES fuzz/scene_fuzz.cpp LIBS lumox_scene)
endif()
