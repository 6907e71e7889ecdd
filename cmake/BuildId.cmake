# Build identifier: git describe at configure time, "unknown" without git.
execute_process(
  COMMAND git describe --always --dirty
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  OUTPUT_VARIABLE TOVAK_BUILD_ID
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE _tovak_git_rc)
if(NOT _tovak_git_rc EQUAL 0 OR TOVAK_BUILD_ID STREQUAL "")
  set(TOVAK_BUILD_ID "unknown")
endif()
