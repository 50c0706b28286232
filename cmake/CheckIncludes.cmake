# Fails when a source of one library includes a header owned by a library
# that is not below it. Run by the build before each library is archived;
# RULES names the file that vesperon_check_layout() wrote for the library.
include("${RULES}")

foreach(rule ${forbidden})
  string(REPLACE "=" ";" rule "${rule}")
  list(GET rule 0 header)
  list(GET rule 1 owner)
  set("owner_${header}" "${owner}")
endforeach()

set(violations "")
foreach(source ${sources})
  if(NOT EXISTS "${source}")
    continue()
  endif()
  get_filename_component(source_dir "${source}" DIRECTORY)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 bracket)
    list(GET parts 1 included)
    if(bracket STREQUAL "\"")
      # A quoted include is found beside the file first; failing that, the
      # compiler looks in the include paths, of which src/ is the project's.
      cmake_path(ABSOLUTE_PATH included BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
      if(EXISTS "${absolute}")
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${source_root}" OUTPUT_VARIABLE included)
      else()
        cmake_path(NORMAL_PATH included)
      endif()
    endif()
    if(DEFINED "owner_${included}")
      string(APPEND violations "\n  ${source}: includes ${included}, which belongs to ${owner_${included}}, not below ${layer}")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Include against the library order:${violations}")
endif()
