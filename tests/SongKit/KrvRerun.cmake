# Runs the Bible converter over the source text again and compares its output
# with the committed resource, byte for byte.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${CONVERTER}" "${SOURCE}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the converter failed (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the converter's output differs from ${EXPECTED}")
endif()
