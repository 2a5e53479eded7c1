# The Debian package zachet_VERSION_amd64.deb, made by `cpack -G DEB` in the build directory
# (./run.sh package) from what `cmake --install` puts under /usr. dpkg-shlibdeps works out the
# libraries it needs; Qt's Russian translation and the fonts the windows are drawn in are
# named here, since nothing links them.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${doc}
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/changelog ${doc}
  DEPENDS changelog VERBATIM)
add_custom_target(zachet_package_doc ALL DEPENDS ${doc})
install(FILES ${doc} copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zachet)

set(ZACHET_PACKAGE_MAINTAINER "zachet developers <zachet@example.org>"
    CACHE STRING "The Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zachet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom tests: the candidate's and the teacher's programs")
set(CPACK_PACKAGE_DESCRIPTION "\
Candidates take a test of 50 questions with three answers each in the test\n\
program (zachet-test), and the teacher edits the questions, prints the results\n\
sheet and clears the results in the examiner (zachet-examiner). Both share one\n\
small database in a classroom directory, set up with zachet-admin. The user\n\
interface is in Russian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZACHET_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq5 and libxlsxwriter4 are loaded when first used (the server driver's first connection,
# the first Excel workbook written), so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-liberation2, libpq5, libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
