# Shared build settings. Every module is a library (static unless
# VESPERON_SHARED_MODULES) whose sources are the .cpp/.h files of its folder, so
# adding a file needs no edit here.

add_library(vesperon_options INTERFACE)
target_compile_options(vesperon_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(VESPERON_SANITIZE)
  target_compile_options(vesperon_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vesperon_options INTERFACE -fsanitize=address,undefined)
endif()
if(VESPERON_FUZZ)
  # Coverage feedback for libFuzzer in every library the targets reach; the
  # tests of the same build link it too, without libFuzzer's main.
  target_compile_options(vesperon_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(vesperon_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(VESPERON_WERROR)
  target_compile_options(vesperon_options INTERFACE -Werror)
endif()

# The project's libraries, from the bottom up. Each may link only those listed
# before it; Platform may be used by all. OutputKit implements the interface
# through which LiveKit drives the outputs, so it stands above LiveKit. WebKit
# (the web page process) is built on OutputKit's message protocol and nothing
# but that process links it. OutputHost runs the outputs in a process of their
# own (vesperon-output) and gives the program the client that drives it. The automation hook of test builds drives the
# application, so it comes last. A library that is not in this list is refused,
# and so is a link to one that stands above it, when the build is configured.
set(VESPERON_MODULE_ORDER
  Platform
  SongKitValues SongKitText SongKitModel SongKitProPresenter SongKitAuthoring SongKitBible SongKit
  MediaKit
  RenderKit
  CaptionKit
  LiveKit
  OutputKit
  WebKit
  OutputHost
  ServiceKit
  RemoteKit
  Backup
  VesperonApp
  VesperonAutomation)

# vesperon_check_order(<library> <linked>...): fails the configure step when
# the library is not in VESPERON_MODULE_ORDER or links a library that is not
# below it there. Links to targets outside the order (Qt, pkg-config imports,
# vesperon_options) are not the order's business.
function(vesperon_check_order name)
  list(FIND VESPERON_MODULE_ORDER ${name} index)
  if(index EQUAL -1)
    message(FATAL_ERROR "${name} has no place in the module order: add it to VESPERON_MODULE_ORDER in cmake/Vesperon.cmake")
  endif()
  set(later "")
  foreach(link ${ARGN})
    list(FIND VESPERON_MODULE_ORDER "${link}" link_index)
    if(link_index GREATER_EQUAL index)
      list(APPEND later ${link})
    endif()
  endforeach()
  if(later)
    list(JOIN later ", " later)
    message(FATAL_ERROR "${name} may link only libraries below it in the module order (VESPERON_MODULE_ORDER in cmake/Vesperon.cmake), not ${later}")
  endif()
endfunction()

# The libraries that a target links directly, as named where it was linked.
function(vesperon_direct_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  if(NOT links)
    set(links "")
  endif()
  # A link made from another folder is wrapped in "::@(<folder>)" markers.
  list(FILTER links EXCLUDE REGEX "^::@")
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# vesperon_module(<Name> [DEPENDS <targets>...])
function(vesperon_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  # The module's own folder and its feature folders (Stage/, Library/ …); a
  # sub-folder with a CMakeLists.txt of its own is another target.
  file(GLOB all_files CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*/*.h")
  file(GLOB own_targets CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(own ${own_targets})
    get_filename_component(folder "${own}" DIRECTORY)
    list(FILTER all_files EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(sources ${all_files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(${name} ${VESPERON_MODULE_TYPE} ${all_files})
    set(scope PUBLIC)
  else()
    # A module without code yet: an interface target keeps its dependents linking.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} ${scope} vesperon_options ${ARG_DEPENDS})
  vesperon_layer(${name})
endfunction()

# vesperon_layer(<target>): the target takes its place in the module order
# (checked now against what it links so far, and again once every library is
# known) and in the include check below.
function(vesperon_layer name)
  vesperon_direct_links(${name} links)
  vesperon_check_order(${name} ${links})
  set_property(GLOBAL APPEND PROPERTY VESPERON_LAYERS ${name})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    add_custom_command(TARGET ${name} PRE_LINK
      COMMAND ${CMAKE_COMMAND} -DRULES=${CMAKE_BINARY_DIR}/layout/${name}.cmake
              -P "${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake"
      VERBATIM)
  endif()
endfunction()

# A library may include the headers of the libraries it links (directly or
# through others) and no other project header: a header is owned by the library
# whose sources list it. Once every library is known, each one gets a list of
# the headers it must not include, checked by cmake/CheckIncludes.cmake before
# the library is archived, so an include against the dependency order fails the
# build where it is written.
function(vesperon_layer_closure target out)
  set(seen ${${out}})
  vesperon_direct_links(${target} links)
  foreach(link ${links})
    if(TARGET ${link} AND NOT link IN_LIST seen)
      list(APPEND seen ${link})
      vesperon_layer_closure(${link} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(vesperon_check_layout)
  # Links added after a library was declared (target_link_libraries in
  # another file) are held to the order too.
  foreach(module ${VESPERON_MODULE_ORDER})
    if(TARGET ${module})
      vesperon_direct_links(${module} links)
      vesperon_check_order(${module} ${links})
    endif()
  endforeach()
  get_property(layers GLOBAL PROPERTY VESPERON_LAYERS)
  set(src "${PROJECT_SOURCE_DIR}/src")
  foreach(layer ${layers})
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${layer} SOURCES)
    get_target_property(source_dir ${layer} SOURCE_DIR)
    set(owned_${layer} "")
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
      cmake_path(IS_PREFIX src "${absolute}" inside)
      if(inside AND absolute MATCHES "\\.h$")
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${src}" OUTPUT_VARIABLE relative)
        list(APPEND owned_${layer} "${relative}")
      endif()
    endforeach()
  endforeach()
  foreach(layer ${layers})
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set(below "")
    vesperon_layer_closure(${layer} below)
    set(forbidden "")
    foreach(other ${layers})
      get_target_property(other_type ${other} TYPE)
      if(other STREQUAL layer OR other IN_LIST below OR other_type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      foreach(header ${owned_${other}})
        list(APPEND forbidden "${header}=${other}")
      endforeach()
    endforeach()
    get_target_property(sources ${layer} SOURCES)
    get_target_property(source_dir ${layer} SOURCE_DIR)
    set(absolute_sources "")
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
      list(APPEND absolute_sources "${absolute}")
    endforeach()
    set(rules "${CMAKE_BINARY_DIR}/layout/${layer}.cmake")
    file(WRITE "${rules}.in" "set(layer ${layer})\nset(source_root \"${src}\")\nset(sources \"${absolute_sources}\")\nset(forbidden \"${forbidden}\")\n")
    configure_file("${rules}.in" "${rules}" COPYONLY)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL vesperon_check_layout)

# Every tests/<Module>/tst_<Name>.cpp becomes one QtTest program, run by CTest
# headless with its own temporary HOME and XDG folders (tests/Support/run-test.sh).
# Each test carries the label of its folder, and `x11` when its name ends in
# OnX11 (it runs on an X server of its own); the slow kinds are labelled in the
# folders' own lists with vesperon_test_labels(), so that
#   ctest -LE 'x11|media|webengine|corpus|e2e'
# runs the fast programs alone.
function(vesperon_tests module)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE vesperon_test_support ${ARG_DEPENDS} Qt6::Test)
    add_test(NAME ${module}.${test_name}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/Support/run-test.sh $<TARGET_FILE:${test_name}>)
    set_tests_properties(${module}.${test_name} PROPERTIES TIMEOUT 300 LABELS ${module})
    if(test_name MATCHES "OnX11$")
      set_property(TEST ${module}.${test_name} APPEND PROPERTY LABELS x11)
    endif()
  endforeach()
endfunction()

# vesperon_test_labels(<label> <module>.<test>...): marks the tests of a slow
# kind, which a quick run leaves out:
#   media      decodes or plays real media (GStreamer, FFmpeg, Qt Multimedia)
#   webengine  runs Qt WebEngine
#   corpus     reads the shared corpus of real song files
#   e2e        starts the program itself
set(VESPERON_TEST_LABELS media webengine corpus e2e)
function(vesperon_test_labels label)
  if(NOT label IN_LIST VESPERON_TEST_LABELS)
    message(FATAL_ERROR "vesperon_test_labels: ${label} is none of ${VESPERON_TEST_LABELS}")
  endif()
  foreach(test ${ARGN})
    if(NOT TEST ${test})
      message(FATAL_ERROR "vesperon_test_labels: no test ${test} in this folder")
    endif()
    set_property(TEST ${test} APPEND PROPERTY LABELS ${label})
  endforeach()
endfunction()

# vesperon_place_beside_users(<target> <file name> <library>): a helper program
# or module that the programs look for beside their own executable, never at a
# path of this build, is copied into every folder that holds a program linking
# <library> (directly or through other project libraries), refreshed whenever
# it is rebuilt; each such program depends on the copies. Called deferred to
# the end of the top folder, once every program is known.
function(vesperon_executables_under directory out)
  set(found ${${out}})
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    vesperon_executables_under("${subdirectory}" found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vesperon_place_beside_users helper file_name library)
  set(executables "")
  vesperon_executables_under("${PROJECT_SOURCE_DIR}" executables)
  get_target_property(helper_type ${helper} TYPE)
  if(helper_type STREQUAL "EXECUTABLE")
    get_target_property(helper_folder ${helper} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(helper_folder ${helper} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  set(copies "")
  set(users "")
  foreach(executable ${executables})
    if(executable STREQUAL helper)
      continue()
    endif()
    set(closure "")
    vesperon_layer_closure(${executable} closure)
    if(NOT library IN_LIST closure)
      continue()
    endif()
    list(APPEND users ${executable})
    get_target_property(folder ${executable} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
      get_target_property(folder ${executable} BINARY_DIR)
    endif()
    set(copy "${folder}/${file_name}")
    if(NOT folder STREQUAL helper_folder AND NOT copy IN_LIST copies)
      list(APPEND copies "${copy}")
      add_custom_command(OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${helper}> "${copy}"
        DEPENDS ${helper}
        VERBATIM)
    endif()
  endforeach()
  add_custom_target(${helper}-copies ALL DEPENDS ${copies})
  foreach(user ${users})
    add_dependencies(${user} ${helper}-copies)
  endforeach()
endfunction()
