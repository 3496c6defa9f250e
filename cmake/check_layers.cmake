# Reports every #include in src/ that runs back up the layers or across to a folder it may not
# see, so a header-only back-include (which links fine, since every target sees src/ as its
# include root) is caught too, and every call below the shell that ends the process. Run as a test:
#   cmake -DSOURCE_DIR=<repository> -P cmake/check_layers.cmake
# The layers, lowest first: the floor (src/main/base, store, scene, music) <- src/engine <-
# src/export <- the roof (src/main/shell and src/main/main.cpp). Inside a layer, the folders that
# may be included by each folder are listed below, so no two folders include each other.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: pass -DSOURCE_DIR=<repository>")
endif()

set(_floor main/base main/store main/scene main/music)
set(_engine engine engine/gpu engine/timeline engine/textures engine/text engine/render)

# Folder (below src/) -> the folders it may include from, itself included.
set(_may_main/base main/base)
set(_may_main/store main/base main/store)
set(_may_main/scene main/base main/store main/scene)
set(_may_main/music main/base main/store main/music)
set(_may_engine/gpu ${_floor} engine/gpu)
set(_may_engine/timeline ${_floor} engine/timeline)
set(_may_engine/textures ${_floor} engine/gpu engine/textures)
set(_may_engine/text ${_floor} engine/gpu engine/text)
set(_may_engine/render ${_floor} engine/gpu engine/timeline engine/textures engine/text
    engine/render)
set(_may_engine ${_floor} ${_engine})
set(_may_export ${_floor} ${_engine} export)
set(_may_main/shell ${_floor} ${_engine} export main/shell)
# The browser's shell (the page's program), on the same layers as the native one.
set(_may_main/shell/web ${_floor} ${_engine} export main/shell main/shell/web)
set(_may_main ${_floor} ${_engine} export main/shell main)

file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}/src"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.inc"
     "${SOURCE_DIR}/src/*.in")
set(_faults "")
foreach(_file IN LISTS _sources)
  get_filename_component(_folder "${_file}" DIRECTORY)
  if(NOT DEFINED _may_${_folder})
    list(APPEND _faults "src/${_file}: the folder src/${_folder} has no place in the layers")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _path "${_line}")
    get_filename_component(_target "${_path}" DIRECTORY)
    # A name without a folder is a file beside the includer.
    if(_target STREQUAL "")
      continue()
    endif()
    # Only our own folders are judged: other quoted includes (generated headers) pass.
    if(NOT EXISTS "${SOURCE_DIR}/src/${_path}")
      continue()
    endif()
    if(NOT _target IN_LIST _may_${_folder})
      list(JOIN _may_${_folder} ", " _allowed)
      list(APPEND _faults "src/${_file}: includes \"${_path}\", but src/${_folder} may include only: ${_allowed}")
    endif()
  endforeach()
endforeach()

# Below the shell nothing ends the process: the floor, the engine and the export throw Error and
# the shell decides. The one exception is the export's signal guard, whose last resort ends a
# process whose threads may hold locks (end_process_now in its platform hooks).
set(_ends_process_allowed export/interrupt_hooks_posix.cpp export/interrupt_hooks_windows.cpp)
foreach(_file IN LISTS _sources)
  if(_file MATCHES "^main/(shell/|main\\.cpp)" OR _file IN_LIST _ends_process_allowed)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${_file}" _ends
       REGEX
       "(^|[^A-Za-z0-9_.>:]|std::)(fatal|exit|_exit|_Exit|abort|quick_exit|TerminateProcess)[ \t]*\\(")
  foreach(_line IN LISTS _ends)
    string(STRIP "${_line}" _line)
    # Comments, and members of our own that go by such a name (FrameQueue's abort()).
    if(_line MATCHES "^//" OR _line MATCHES "^void [a-z_]+\\(")
      continue()
    endif()
    list(APPEND _faults "src/${_file}: ends the process below the shell: ${_line}")
  endforeach()
endforeach()

if(_faults)
  list(LENGTH _faults _count)
  list(JOIN _faults "\n" _report)
  message(FATAL_ERROR "${_count} fault(s) against the layers:\n${_report}")
endif()
list(LENGTH _sources _count)
message(STATUS "layers: ${_count} files, every include in its place")
