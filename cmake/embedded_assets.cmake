# The compiled-in assets: one packing step per asset file and the packed blobs placed in the
# program's read-only data. lumox_embed_assets(<target> ROOT <dir> INSERT_FUNCTION <name>)
# packs every file of <dir>/assets and defines <target> (an object library of the blobs),
# <target>_SOURCE (the generated <name>(AssetStore&), which lists them for the AssetStore) and
# <target>_NAMES (the asset names in the order <name> inserts them). The demo's own set is
# lumox_embedded_assets with insert_embedded_assets; the tests build a second one. Needs the
# asset_packer target.
#
# One setting, LUMOX_ASSET_KEY, feeds both sides: the packer gets it on its command line, the
# reader as a compile definition checked at compile time.
include_guard(GLOBAL)

# Which files are packed: every file under assets/ that the store serves (the scene, WGSL
# shaders, JPEG and PNG images, TrueType and OpenType fonts, MP3 music), found when the build is
# configured and found again at every build (CONFIGURE_DEPENDS), so a file an author adds is
# built in without an edit here. Files under assets/shaders/include/ are shared code for the
# pass shaders: the packer expands them into the shaders that include them, so they are never
# stored themselves. Hidden files (editors' backups and locks) are passed over.
set(LUMOX_ASSET_KINDS_REGEX "^assets/(scene\\.yml|.+\\.(wgsl|jpg|jpeg|png|ttf|otf|mp3))$")

# The order in which start-up inserts the demo's own files (it has no effect on reading); any
# other file follows them in name order. A name here that has no file is left out.
set(LUMOX_ASSET_ORDER
    assets/square.otf
    assets/dark.mp3
    assets/offscreen.wgsl
    assets/shaders/black.wgsl
    assets/shaders/synapse.wgsl
    assets/shaders/mirelo_env.wgsl
    assets/shaders/sunray.wgsl
    assets/shaders/end.wgsl
    assets/shaders/cubez.wgsl
    assets/shaders/effect.frag.wgsl
    assets/shaders/strange.wgsl
    assets/shaders/mirelo.wgsl
    assets/shaders/rain.wgsl
    assets/blitter.wgsl
    assets/scene.yml
    assets/textures/qvx2-tex.jpg
    assets/textures/mirelo.jpg
    assets/textures/abstract.jpg
    assets/textures/qvx.jpg
    assets/textures/qvx1-tex.jpg
    assets/pixelary.ttf)

string(LENGTH "${LUMOX_ASSET_KEY}" _lumox_key_length)
if(NOT _lumox_key_length EQUAL 60 OR NOT LUMOX_ASSET_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "LUMOX_ASSET_KEY must be exactly 60 hex digits (30 bytes), got \"${LUMOX_ASSET_KEY}\"")
endif()

# incbin: an assembler file per asset pulls the packed file in with .incbin; the blob never
# passes through the C++ front end, so even the 3.6 MB soundtrack costs milliseconds to build.
# cpp: the packer writes each blob as a C++ byte array instead; much slower to compile, but it
# needs nothing beyond a C++ compiler, which is what MSVC (no GNU assembler syntax) gets.
if(MSVC)
  set(_lumox_embedding_default cpp)
else()
  set(_lumox_embedding_default incbin)
endif()
set(LUMOX_ASSET_EMBEDDING "${_lumox_embedding_default}" CACHE STRING
    "How packed assets enter the program: incbin (assembler .incbin) or cpp (C++ byte arrays)")
set_property(CACHE LUMOX_ASSET_EMBEDDING PROPERTY STRINGS incbin cpp)
if(NOT LUMOX_ASSET_EMBEDDING MATCHES "^(incbin|cpp)$")
  message(FATAL_ERROR "LUMOX_ASSET_EMBEDDING must be incbin or cpp, got \"${LUMOX_ASSET_EMBEDDING}\"")
endif()
if(LUMOX_ASSET_EMBEDDING STREQUAL "incbin")
  enable_language(ASM)
endif()

# The files of <root>/assets to pack, as asset names in insertion order (see above).
function(lumox_asset_names out root)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS RELATIVE "${root}" "${root}/assets/*")
  set(_names "")
  foreach(_name IN LISTS _found)
    string(TOLOWER "${_name}" _lower)
    if(_lower MATCHES "${LUMOX_ASSET_KINDS_REGEX}" AND NOT _name MATCHES "^assets/shaders/include/"
       AND NOT _name MATCHES "(^|/)\\.")
      list(APPEND _names "${_name}")
    endif()
  endforeach()
  list(SORT _names)
  set(_ordered "")
  foreach(_name IN LISTS LUMOX_ASSET_ORDER)
    if(_name IN_LIST _names)
      list(APPEND _ordered "${_name}")
      list(REMOVE_ITEM _names "${_name}")
    endif()
  endforeach()
  list(APPEND _ordered ${_names})
  set(${out} "${_ordered}" PARENT_SCOPE)
endfunction()

function(lumox_embed_assets target)
  cmake_parse_arguments(E "" "ROOT;INSERT_FUNCTION" "" ${ARGN})
  lumox_asset_names(_names "${E_ROOT}")
  if(NOT "assets/scene.yml" IN_LIST _names)
    message(FATAL_ERROR "${E_ROOT}/assets has no scene.yml")
  endif()

  # configure_file writes only when the text changed, so a re-configure rebuilds nothing.
  set(_lumox_gen "${CMAKE_BINARY_DIR}/generated/${target}")
  set(_lumox_blob_sources "")
  set(LUMOX_ASSET_DECLARATIONS "")
  set(LUMOX_ASSET_LINE_RUNS "")
  set(_lumox_line_runs "")
  set(LUMOX_ASSET_INSERTS "")
  set(LUMOX_INSERT_FUNCTION "${E_INSERT_FUNCTION}")
  set(_lumox_index 0)
  foreach(LUMOX_ASSET_NAME IN LISTS _names)
    math(EXPR _lumox_index "${_lumox_index} + 1")
    set(_input "${E_ROOT}/${LUMOX_ASSET_NAME}")
    string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _stem "${LUMOX_ASSET_NAME}")
    set(LUMOX_ASSET_SYMBOL "${target}_${_lumox_index}")
    # A pass shader is packed with its includes expanded; its depfile names every file that went
    # in, so saving an include repacks exactly the shaders that use it.
    # Its line runs (where each line of the expanded text came from) go into the generated table,
    # so a compiler message names the included file and its own line.
    set(_shader_args "")
    set(_depfile_args "")
    set(_line_runs "")
    if(LUMOX_ASSET_NAME MATCHES "^assets/shaders/.+\\.wgsl$")
      set(_depfile "${_lumox_gen}/${_stem}.d")
      set(_line_runs "${_lumox_gen}/${_stem}.lines.inc")
      set(_shader_args --shader "${LUMOX_ASSET_NAME}" "${E_ROOT}" "${_depfile}"
                       --line-runs "${_line_runs}")
      set(_depfile_args DEPFILE "${_depfile}")
      list(APPEND _lumox_line_runs "${_line_runs}")
      # A terminating empty run, so that a shader of no lines still makes a valid array.
      string(APPEND LUMOX_ASSET_LINE_RUNS
             "const ShaderLineRun ${LUMOX_ASSET_SYMBOL}_lines[] = {\n"
             "#include \"${_line_runs}\"\n"
             "    {}};\n")
      string(APPEND LUMOX_ASSET_INSERTS
             "    store.insert_line_runs(\"${LUMOX_ASSET_NAME}\", "
             "{${LUMOX_ASSET_SYMBOL}_lines, std::size(${LUMOX_ASSET_SYMBOL}_lines) - 1});\n")
    endif()

    # One step per asset, so editing one file repacks only that file.
    if(LUMOX_ASSET_EMBEDDING STREQUAL "incbin")
      set(LUMOX_ASSET_BLOB "${_lumox_gen}/${_stem}.bin")
      add_custom_command(OUTPUT "${LUMOX_ASSET_BLOB}" ${_line_runs}
          COMMAND asset_packer --key "${LUMOX_ASSET_KEY}" ${_shader_args} "${_input}"
                  "${LUMOX_ASSET_BLOB}"
          DEPENDS "${_input}" asset_packer
          ${_depfile_args}
          COMMENT "Packing ${LUMOX_ASSET_NAME}"
          VERBATIM)
      set(_asm "${_lumox_gen}/${_stem}.S")
      configure_file("${LUMOX_EMBEDDED_ASSETS_TEMPLATES}/embedded_asset.S.in" "${_asm}" @ONLY)
      # The assembler's dependency scan cannot see an .incbin file.
      set_source_files_properties("${_asm}" PROPERTIES OBJECT_DEPENDS "${LUMOX_ASSET_BLOB}")
      list(APPEND _lumox_blob_sources "${LUMOX_ASSET_BLOB}" "${_asm}")
    else()
      set(_cpp "${_lumox_gen}/${_stem}.cpp")
      add_custom_command(OUTPUT "${_cpp}" ${_line_runs}
          COMMAND asset_packer --key "${LUMOX_ASSET_KEY}" ${_shader_args} --cpp
                  "${LUMOX_ASSET_SYMBOL}" "${LUMOX_ASSET_SYMBOL}_size" "${_input}" "${_cpp}"
          DEPENDS "${_input}" asset_packer
          ${_depfile_args}
          COMMENT "Packing ${LUMOX_ASSET_NAME}"
          VERBATIM)
      list(APPEND _lumox_blob_sources "${_cpp}")
    endif()

    string(APPEND LUMOX_ASSET_DECLARATIONS
           "extern const std::uint8_t ${LUMOX_ASSET_SYMBOL}[];\n"
           "extern const std::uint64_t ${LUMOX_ASSET_SYMBOL}_size;\n")
    string(APPEND LUMOX_ASSET_INSERTS
           "    store.insert(\"${LUMOX_ASSET_NAME}\", "
           "{${LUMOX_ASSET_SYMBOL}, static_cast<std::size_t>(${LUMOX_ASSET_SYMBOL}_size)});\n")
  endforeach()

  set(_insert_source "${_lumox_gen}/${target}.cpp")
  configure_file("${LUMOX_EMBEDDED_ASSETS_TEMPLATES}/embedded_assets.cpp.in" "${_insert_source}"
                 @ONLY)
  # The line runs are written by the packing steps; the table includes them.
  set_source_files_properties("${_insert_source}" PROPERTIES OBJECT_DEPENDS "${_lumox_line_runs}")

  # Every file the scene names must be one of these: a name with no file fails the build with the
  # scene's line, rather than a picture with a stand-in shader or a black input. The asset names
  # are on the command line, so adding or removing a file runs the check again.
  set(_stamp "${_lumox_gen}/scene_files.checked")
  add_custom_command(OUTPUT "${_stamp}"
      COMMAND asset_packer --check-scene "${E_ROOT}" "${_stamp}" ${_names}
      DEPENDS "${E_ROOT}/assets/scene.yml" asset_packer
      COMMENT "Checking the files ${E_ROOT}/assets/scene.yml names"
      VERBATIM)

  # Kept apart from lumox_floor so our C++ warning flags never reach the assembler.
  add_library(${target} OBJECT ${_lumox_blob_sources} "${_stamp}")
  set(${target}_SOURCE "${_insert_source}" PARENT_SCOPE)
  set(${target}_NAMES "${_names}" PARENT_SCOPE)
endfunction()

set(LUMOX_EMBEDDED_ASSETS_TEMPLATES "${CMAKE_CURRENT_LIST_DIR}")
