# The Debian package: `cmake --build build --target package` writes
# dovi_<version>_<arch>.deb with everything `cmake --install` puts in place,
# under /usr. The dependencies are computed by dpkg-shlibdeps from the
# programs' libraries, and the two opened at run time are named.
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
# No project address exists yet; the lead replaces this one.
set(DOVI_PACKAGE_MAINTAINER "Dovi developers <dovi@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOVI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zlib and liblzma are opened when a compressed log is, so dpkg-shlibdeps
# does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g, liblzma5")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
