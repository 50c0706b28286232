# Runs the Bible converter over the source text again and compares its output
# with the committed resource, byte for byte.
# Like the corpus tests: a missing source fails in continuous integration and
# is skipped elsewhere.
if(NOT IS_DIRECTORY "${SOURCE}")
  if(DEFINED ENV{CI} AND NOT "$ENV{CI}" MATCHES "^(|0|[Ff][Aa][Ll][Ss][Ee]|[Nn][Oo])$")
    message(FATAL_ERROR "the Bible source is missing at ${SOURCE}: continuous integration (CI is set) must run this test")
  endif()
  message("krv rerun skipped: the Bible source is missing at ${SOURCE}")
  return()
endif()
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${CONVERTER}" "${SOURCE}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the converter failed (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the converter's output differs from ${EXPECTED}")
endif()
