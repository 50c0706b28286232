# Every header of src/ that declares a meta-object (Q_OBJECT, Q_GADGET,
# Q_NAMESPACE) has its moc file included by a source beside it. A moc file no
# source includes lands in the library's one mocs_compilation object, which
# refers to every such class at once: a static program that needs one of them
# then links them all, and most of the library with them.
#   cmake -DPROJECT_ROOT=<source> -P MocIncludes.cmake

file(GLOB_RECURSE headers "${PROJECT_ROOT}/src/*.h")
set(missing "")
foreach(header ${headers})
  file(STRINGS "${header}" declarations REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)[ \t]*$")
  if(NOT declarations)
    continue()
  endif()
  get_filename_component(folder "${header}" DIRECTORY)
  get_filename_component(name "${header}" NAME_WE)
  file(GLOB sources "${folder}/*.cpp")
  set(included FALSE)
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^#include \"moc_${name}\\.cpp\"$")
    if(lines)
      set(included TRUE)
      break()
    endif()
  endforeach()
  if(NOT included)
    file(RELATIVE_PATH relative "${PROJECT_ROOT}" "${header}")
    string(APPEND missing "\n  ${relative}: end ${name}.cpp with #include \"moc_${name}.cpp\"")
  endif()
endforeach()

if(missing)
  message(FATAL_ERROR "Meta-objects compiled with the whole library instead of their class:${missing}")
endif()
