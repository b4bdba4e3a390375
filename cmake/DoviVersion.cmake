# The version text lives once, in project(Dovi VERSION ...) of the top-level
# CMakeLists.txt. This writes it into dovi_version.h in the build directory,
# from which the report, --version and the About box take it. A build that
# starts from engine/ alone (the fuzz project) reads it from the same line.
if(NOT DEFINED Dovi_VERSION)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt _dovi_project
       REGEX "^project\\(Dovi VERSION [0-9.]+")
  string(REGEX REPLACE "^project\\(Dovi VERSION ([0-9.]+).*" "\\1" Dovi_VERSION "${_dovi_project}")
endif()
if(NOT Dovi_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "No version found in project(Dovi VERSION ...)")
endif()
set(DOVI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dovi_version.h.in ${DOVI_GENERATED_DIR}/dovi_version.h @ONLY)
