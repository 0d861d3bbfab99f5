# The Debian package: `cpack -G DEB` in a build folder (or `bash dev.sh package`) makes
# zort_<version>_amd64.deb with both programs, the manual, the desktop entry, the icon and the
# AppStream metadata. Its dependencies on Debian's Qt and SQLite packages are computed by
# dpkg-shlibdeps from the executables themselves.
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.zort.Zort.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/packaging/org.zort.Zort.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.zort.Zort.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zort)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zort developers <zort@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check reporting-form workbooks and write Errors.txt")
set(CPACK_PACKAGE_DESCRIPTION
    "zort checks reporting-form workbooks (.xls forms and .xlt templates) by the results of\n\
their own checks that the workbooks hold, and writes the failed checks into the plain-text\n\
report Errors.txt. zort is the window; zort-check the command-line checker.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open hands the report, the manual and the forms to the desktop's applications; Qt's
# translations put the file dialog in Russian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
include(CPack)

# The package built from this build, unpacked into a scratch root, checked and run.
add_test(NAME packaging.deb_installs_and_runs
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-package.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/packaging/check ${PROJECT_VERSION})
set_tests_properties(packaging.deb_installs_and_runs PROPERTIES
    SKIP_REGULAR_EXPRESSION "not installed: not checked" TIMEOUT 300)
