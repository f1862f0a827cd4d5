# Warnings are fixed, not silenced.
function(pravel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One static library per subsystem folder, holding every source file of the folder.
# Include paths start at the project root ("platform/IniFile.h").
function(pravel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  pravel_warnings(${name})
  if(name STREQUAL "platform")
    pravel_pch_owner(${name} PRAVEL_PCH_HEADERS)
  else()
    pravel_pch(${name})
  endif()
endfunction()
