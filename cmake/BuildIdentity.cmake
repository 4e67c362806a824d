# The build's identity, written into a header of the build folder: the build
# number, the short hash of the source revision, and the time of the first
# build of that revision (kept while the revision stays, so that a new
# configure does not rebuild everything).
set(TARNWICK_BUILD_NUMBER 25)

execute_process(
  COMMAND git rev-parse --short=7 HEAD
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE TARNWICK_BUILD_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _git_result
  ERROR_QUIET)
if(NOT _git_result EQUAL 0 OR TARNWICK_BUILD_COMMIT STREQUAL "")
  set(TARNWICK_BUILD_COMMIT "unknown")
endif()

set(TARNWICK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(_identity ${TARNWICK_GENERATED_DIR}/build_identity_values.h)
set(TARNWICK_BUILD_TIME "")
if(EXISTS ${_identity})
  file(READ ${_identity} _old_identity)
  if(_old_identity MATCHES "kCommit\\[\\] = \"${TARNWICK_BUILD_COMMIT}\"")
    if(_old_identity MATCHES "kTime\\[\\] = \"([^\"]*)\"")
      set(TARNWICK_BUILD_TIME ${CMAKE_MATCH_1})
    endif()
  endif()
endif()
if(TARNWICK_BUILD_TIME STREQUAL "")
  string(TIMESTAMP TARNWICK_BUILD_TIME "%Y-%m-%d %H:%M")
endif()
set(TARNWICK_BUILD_MARKER "Tarnwick|build|${TARNWICK_BUILD_NUMBER}|${TARNWICK_BUILD_COMMIT}|")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_identity_values.h.in ${_identity} @ONLY)
