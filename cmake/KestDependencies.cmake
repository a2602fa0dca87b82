# The libraries the encoder links and the programs its tests run, found at configure time so
# that a missing one is named with the Debian package that brings it.

# kest_require_library(<target> <header> <library> <package>): an imported target for a library
# with its header, or a configure error naming the package.
function(kest_require_library target header library package)
  find_path(KEST_${library}_INCLUDE_DIR ${header})
  find_library(KEST_${library}_LIBRARY ${library})
  if(NOT KEST_${library}_INCLUDE_DIR OR NOT KEST_${library}_LIBRARY)
    message(FATAL_ERROR "${header} or the ${library} library not found: install the Debian package ${package}")
  endif()
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} INTERFACE ${KEST_${library}_INCLUDE_DIR})
  target_link_libraries(${target} INTERFACE ${KEST_${library}_LIBRARY})
endfunction()

kest_require_library(Kest::md md5.h md libmd-dev)
kest_require_library(Kest::svm libsvm/svm.h svm libsvm-dev)

# What the tests need from outside the build: without it the tests that need it skip, naming it;
# with KEST_REQUIRE_TEST_TOOLS (CI, where everything is installed) configuring fails.
function(kest_test_prerequisite_missing text)
  if(KEST_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${text}")
  endif()
  message(WARNING "${text}. The tests that need what is missing skip.")
endfunction()

# kest_check_test_tools(<program>=<package>...): the programs the tests start from PATH.
function(kest_check_test_tools)
  set(missing "")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 program)
    list(GET pair 1 package)
    string(MAKE_C_IDENTIFIER "${program}" id)
    find_program(KEST_${id}_PROGRAM ${program})
    if(NOT KEST_${id}_PROGRAM)
      list(APPEND missing "${program} (Debian package ${package})")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    kest_test_prerequisite_missing("Programs the tests need are not installed: ${missing}")
  endif()
endfunction()
