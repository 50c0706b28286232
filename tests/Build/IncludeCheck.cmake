# Runs cmake/CheckIncludes.cmake, the check made before each library is
# archived, on a small source tree of its own: LiveKit must not include a
# header of OutputKit, however the include is written, and may include its
# own headers and those below it.
#   cmake -DPROJECT_ROOT=<source> -DWORK_DIR=<scratch> -P IncludeCheck.cmake

set(src "${WORK_DIR}/src")
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${src}/OutputKit/OutputWindow.h" "#pragma once\n")
file(WRITE "${src}/RenderKit/OutputState.h" "#pragma once\n")
file(WRITE "${src}/LiveKit/LiveOutputs.h" "#pragma once\n")

set(failures "")

# check_case(<name> <expected> <include line>): <expected> is PASS or FAIL.
function(check_case name expected line)
  set(source "${src}/LiveKit/${name}.cpp")
  file(WRITE "${source}" "#include \"LiveOutputs.h\"\n${line}\n\nint unused;\n")
  file(WRITE "${WORK_DIR}/${name}.cmake"
    "set(layer LiveKit)\n"
    "set(source_root \"${src}\")\n"
    "set(sources \"${source}\")\n"
    "set(forbidden \"OutputKit/OutputWindow.h=OutputKit\")\n")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DRULES=${WORK_DIR}/${name}.cmake -P "${PROJECT_ROOT}/cmake/CheckIncludes.cmake"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${name} (${line}): refused, but keeps the order:\n${output}")
  elseif(expected STREQUAL "FAIL" AND result EQUAL 0)
    list(APPEND failures "${name} (${line}): accepted, but includes a header of OutputKit")
  elseif(expected STREQUAL "FAIL" AND NOT flat MATCHES "includes OutputKit/OutputWindow.h, which belongs to OutputKit, not below LiveKit")
    list(APPEND failures "${name} (${line}): refused without naming the header and its owner:\n${output}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_case(angle_upwards FAIL "#include <OutputKit/OutputWindow.h>")
# Not beside the file, so the compiler finds it through src/ like the line above.
check_case(quoted_upwards FAIL "#include \"OutputKit/OutputWindow.h\"")
check_case(quoted_upwards_spaced FAIL "  #  include \"OutputKit/./OutputWindow.h\"")
check_case(quoted_upwards_relative FAIL "#include \"../OutputKit/OutputWindow.h\"")
check_case(quoted_below PASS "#include \"RenderKit/OutputState.h\"")
check_case(angle_below PASS "#include <RenderKit/OutputState.h>")
check_case(beside PASS "#include \"LiveOutputs.h\"")

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
