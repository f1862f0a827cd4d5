# Build speed: a faster linker where one is installed, and in the sanitizer builds line tables
# in place of full debug information (the sanitizers' stack traces still name file and line).

include(CheckLinkerFlag)

# mold, then lld; the system linker where neither works with this compiler.
foreach(_linker mold lld)
  string(MAKE_C_IDENTIFIER "PRAVEL_LINKER_${_linker}" _var)
  check_linker_flag(CXX "-fuse-ld=${_linker}" ${_var})
  if(${_var})
    add_link_options("-fuse-ld=${_linker}")
    message(STATUS "Linker: ${_linker}")
    break()
  endif()
endforeach()

if(PRAVEL_SANITIZE OR PRAVEL_TSAN)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(_lines -gline-tables-only)
  else()
    set(_lines -g1)
  endif()
  foreach(_lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_${_lang}_FLAGS_DEBUG "${CMAKE_${_lang}_FLAGS_DEBUG}")
    string(STRIP "${CMAKE_${_lang}_FLAGS_DEBUG} ${_lines}" CMAKE_${_lang}_FLAGS_DEBUG)
  endforeach()
endif()

# Clang stamps a precompiled header with the times of its inputs; without the stamps one that
# the compiler cache made in another folder of the same sources can be used here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
