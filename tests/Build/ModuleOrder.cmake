# Configures small projects on cmake/Vesperon.cmake, each declaring a few of the
# project's libraries, and checks that the configure step refuses every link
# against the module order and accepts the links that keep it.
#   cmake -DPROJECT_ROOT=<source> -DWORK_DIR=<scratch> -DGENERATOR=<name> -P ModuleOrder.cmake

set(failures "")

# configure_case(<name> <expected> <body>): <expected> is PASS, or a regular
# expression that the refused configure step's output must match.
function(configure_case name expected body)
  set(dir "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(${name} LANGUAGES NONE)\n"
    "include(\"${PROJECT_ROOT}/cmake/Vesperon.cmake\")\n"
    "${body}\n")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build" -G "${GENERATOR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: refused, but keeps the order:\n${output}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: configured, but breaks the order")
  else()
    # CMake wraps its messages: compare with the line breaks taken out.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
    if(NOT flat MATCHES "${expected}")
      list(APPEND failures "${name}: refused for another reason than expected (${expected}):\n${output}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

configure_case(kept PASS [[
vesperon_module(Platform)
vesperon_module(SongKitValues DEPENDS Platform)
vesperon_module(LiveKit DEPENDS Platform SongKitValues)
vesperon_module(OutputKit DEPENDS Platform LiveKit)
vesperon_module(Backup DEPENDS Platform)
vesperon_module(VesperonApp DEPENDS LiveKit OutputKit Backup)
]])

# OutputKit implements LiveKit's output interface: the live controller never links it.
configure_case(upwards_declared_before "LiveKit may link only libraries below it in the module order.* not OutputKit" [[
vesperon_module(Platform)
vesperon_module(OutputKit DEPENDS Platform)
vesperon_module(LiveKit DEPENDS Platform OutputKit)
]])

configure_case(upwards_declared_after "LiveKit may link only libraries below it in the module order.* not OutputKit" [[
vesperon_module(Platform)
vesperon_module(LiveKit DEPENDS Platform OutputKit)
vesperon_module(OutputKit DEPENDS Platform)
]])

configure_case(upwards_linked_later "MediaKit may link only libraries below it in the module order.* not RenderKit" [[
vesperon_module(Platform)
vesperon_module(MediaKit DEPENDS Platform)
vesperon_module(RenderKit DEPENDS Platform MediaKit)
target_link_libraries(MediaKit INTERFACE RenderKit)
]])

configure_case(itself "Platform may link only libraries below it in the module order.* not Platform" [[
vesperon_module(Platform DEPENDS Platform)
]])

configure_case(unplaced "Gadgets has no place in the module order" [[
vesperon_module(Platform)
vesperon_module(Gadgets DEPENDS Platform)
]])

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
