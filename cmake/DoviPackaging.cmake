# The Debian package: `cmake --build build --target package` writes
# dovi_<version>_<arch>.deb with everything `cmake --install` puts in place,
# under /usr. The dependencies are computed by dpkg-shlibdeps from the
# programs' libraries, and the two opened at run time are named. CPack's
# Debian generator runs `file` and dpkg-shlibdeps (dpkg-dev); the full
# scripts/install-deps.sh installs both.
#
# lintian --pedantic -I (Debian 12's) has nothing to say of the package:
# no error, no warning, no info. The metainfo's one pedantic note, from
# appstreamcli, is cid-contains-uppercase-letter: the component id
# io.github.dovi.Dovi keeps its capital, as a software centre takes a
# renamed id for another application.

# The project's documents beside the manual pages: the copyright file in
# Debian's machine-readable format with the licence of LICENSE, the
# changelog (a native package's, changelog.gz), the README and an example
# aliases file, and the help page registered with doc-base.
include(GNUInstallDirs)
# No project address exists yet: an address under the reserved .invalid
# domain says so where the control file and the changelog need one. A
# publisher sets theirs.
set(DOVI_PACKAGE_MAINTAINER "Dovi developers <dovi@dovi.invalid>"
    CACHE STRING "Maintainer of the Debian package, also the changelog's signer")

file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _dovi_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _dovi_match "${_dovi_licence}")
set(DOVI_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${_dovi_licence}" "Permission is hereby granted" _dovi_start)
if(DOVI_COPYRIGHT STREQUAL "" OR _dovi_start LESS 0)
  message(FATAL_ERROR "LICENSE holds no MIT licence with a copyright line")
endif()
# The copyright format indents a licence's text by one blank and writes its
# empty lines as " .".
string(SUBSTRING "${_dovi_licence}" ${_dovi_start} -1 DOVI_MIT_TEXT)
string(STRIP "${DOVI_MIT_TEXT}" DOVI_MIT_TEXT)
string(REPLACE "\n" "\n " DOVI_MIT_TEXT " ${DOVI_MIT_TEXT}")
string(REPLACE "\n \n" "\n .\n" DOVI_MIT_TEXT "${DOVI_MIT_TEXT}")

set(_dovi_doc ${PROJECT_BINARY_DIR}/package-doc)
configure_file(cmake/debian/copyright.in ${_dovi_doc}/copyright @ONLY)
configure_file(cmake/debian/changelog.in ${_dovi_doc}/changelog @ONLY)
configure_file(README.md ${_dovi_doc}/README.md COPYONLY)
# Compressed with the most effort and no time stamp, as Debian keeps them.
find_program(DOVI_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${_dovi_doc}/changelog.gz ${_dovi_doc}/README.md.gz
  COMMAND ${DOVI_GZIP} -9nkf changelog README.md
  DEPENDS ${_dovi_doc}/changelog ${_dovi_doc}/README.md
  WORKING_DIRECTORY ${_dovi_doc})
add_custom_target(package_doc ALL DEPENDS ${_dovi_doc}/changelog.gz ${_dovi_doc}/README.md.gz)
install(FILES ${_dovi_doc}/copyright ${_dovi_doc}/changelog.gz ${_dovi_doc}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/examples/aliases.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(TARGET dovi)
  install(FILES cmake/debian/doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME dovi)
endif()

# A stripped program keeps the compiler's .comment section and the .note
# section; Debian's packaging tools drop both, and so does this, after the
# programs' own install rules (which strip them) have run.
if(CMAKE_OBJCOPY)
  set(_dovi_programs dovi-cli)
  if(TARGET dovi)
    list(APPEND _dovi_programs dovi)
  endif()
  foreach(program ${_dovi_programs})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
          RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy failed on ${program}\")
        endif()
      endif()")
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovi)
set(CPACK_PACKAGE_VERSION ${Dovi_VERSION})
set(CPACK_PACKAGE_VENDOR "Dovi developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "rank the posters of a forum message log by how much they wrote")
# The extended description; CPack puts the summary above it and indents it
# as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Dovi reads a saved message log in Shift-JIS, counts the messages, bytes
and lines of every poster, ranks the posters, compares with the report of
an earlier run, and writes a fixed-width Shift-JIS report.

The package holds the dialog program dovi, in Japanese, and the command
dovi-cli for scripts and cron jobs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOVI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zlib and liblzma are opened when a compressed log is, so dpkg-shlibdeps
# does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g, liblzma5")
# Every label of the window is Japanese, and without a font that has the
# characters each is a row of empty boxes. The window asks for IPA P
# Gothic first and Noto Sans CJK JP next. A recommendation, not a
# dependency: apt installs it by default, and a server that runs only
# dovi-cli from cron, installed without recommendations, needs no font.
if(TARGET dovi)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
