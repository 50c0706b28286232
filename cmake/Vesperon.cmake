# Shared build settings. Every module is a static library whose sources are the
# .cpp/.h files of its folder, so adding a file needs no edit here.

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

# vesperon_module(<Name> [DEPENDS <targets>...])
function(vesperon_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB all_files CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_library(${name} STATIC ${all_files})
    set(scope PUBLIC)
  else()
    # A module without code yet: an interface target keeps its dependents linking.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} ${scope} vesperon_options ${ARG_DEPENDS})
endfunction()

# Every tests/<Module>/tst_<Name>.cpp becomes one QtTest program, run by CTest
# headless with its own temporary HOME and XDG folders (tests/Support/run-test.sh).
function(vesperon_tests module)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE vesperon_test_support ${ARG_DEPENDS} Qt6::Test)
    add_test(NAME ${module}.${test_name}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/Support/run-test.sh $<TARGET_FILE:${test_name}>)
    set_tests_properties(${module}.${test_name} PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
