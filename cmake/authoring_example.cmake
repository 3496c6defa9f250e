# The author's manual's complete example, built the way an author builds it: a copy of the demo's
# assets with the example's files from docs/authoring.md written into it, packed by the same
# lumox_embed_assets as the demo's own files. renderer_test renders it and reads its frames back,
# so the manual's example cannot stop working unnoticed.
#
# lumox_authoring_example(<out-var>): sets <out-var> to the copy's root (its assets/ inside).
# Needs embedded_assets.cmake.
include_guard(GLOBAL)

# The manual marks each example file with a line "<!-- example: <asset name> -->" right before
# its fenced code block. Returns the names and the texts as two lists of variables: the texts
# hold semicolons (WGSL), so each goes into a variable of its own, never into a list.
function(_lumox_manual_examples manual out_names out_prefix)
  file(READ "${manual}" rest)
  set(names "")
  set(index 0)
  set(marker "<!-- example: ")
  while(TRUE)
    string(FIND "${rest}" "${marker}" at)
    if(at EQUAL -1)
      break()
    endif()
    string(LENGTH "${marker}" marker_length)
    math(EXPR at "${at} + ${marker_length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" " -->" end)
    string(SUBSTRING "${rest}" 0 ${end} name)
    # The code starts on the line after the opening fence and ends before the closing one.
    string(FIND "${rest}" "```" fence)
    string(SUBSTRING "${rest}" ${fence} -1 rest)
    string(FIND "${rest}" "\n" line_end)
    math(EXPR line_end "${line_end} + 1")
    string(SUBSTRING "${rest}" ${line_end} -1 rest)
    string(FIND "${rest}" "\n```" close)
    if(fence EQUAL -1 OR close EQUAL -1)
      message(FATAL_ERROR "${manual}: the example ${name} has no fenced code block after it")
    endif()
    math(EXPR close "${close} + 1")
    string(SUBSTRING "${rest}" 0 ${close} text)
    string(SUBSTRING "${rest}" ${close} -1 rest)
    list(APPEND names "${name}")
    set(${out_prefix}_${index} "${text}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endwhile()
  set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

function(lumox_authoring_example out)
  set(root "${CMAKE_BINARY_DIR}/authoring-example")
  set(manual "${CMAKE_SOURCE_DIR}/docs/authoring.md")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manual}")
  _lumox_manual_examples("${manual}" example_names example_text)
  if(NOT example_names)
    message(FATAL_ERROR "${manual} holds no example files")
  endif()

  # The picture the example asks for: any will do, so a small one whose colours the test knows.
  set(picture "assets/textures/card.jpg")
  configure_file("${CMAKE_SOURCE_DIR}/tests/data/images/rgb.jpg" "${root}/${picture}" COPYONLY)

  # The demo's own files, but those the example replaces; configure_file copies only what
  # changed, so a re-configure rebuilds nothing.
  file(GLOB_RECURSE demo_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
       "${CMAKE_SOURCE_DIR}/assets/*")
  foreach(name IN LISTS demo_files)
    if(NOT name IN_LIST example_names)
      configure_file("${CMAKE_SOURCE_DIR}/${name}" "${root}/${name}" COPYONLY)
    endif()
  endforeach()

  set(index 0)
  foreach(name IN LISTS example_names)
    set(path "${root}/${name}")
    set(old "")
    if(EXISTS "${path}")
      file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL example_text_${index})
      file(WRITE "${path}" "${example_text_${index}}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()
