# What is shipped for Windows: the installer (NSIS, Debian's nsis package) and a portable zip,
# each holding zort.exe, zort-check.exe and the user manual. Both are built with the programs.
set(zort_release_name "zort-${PROJECT_VERSION}-win32")
set(zort_stage ${CMAKE_BINARY_DIR}/packaging/${zort_release_name})
set(zort_manual_file "${CMAKE_BINARY_DIR}/app/Руководство пользователя.doc")
set(zort_installer ${CMAKE_BINARY_DIR}/packaging/zort-${PROJECT_VERSION}-setup.exe)
set(zort_zip ${CMAKE_BINARY_DIR}/packaging/${zort_release_name}.zip)

# The three files, side by side as the programs expect them.
add_custom_command(
    OUTPUT ${zort_stage}/zort.exe ${zort_stage}/zort-check.exe
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${zort_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zort_stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zort> $<TARGET_FILE:zort-check>
            ${zort_manual_file} ${zort_stage}
    DEPENDS zort zort-check zort_manual ${zort_manual_file}
    COMMENT "Gathering the Windows release"
    VERBATIM)

add_custom_command(
    OUTPUT ${zort_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zort_zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zort_zip} --format=zip ${zort_release_name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
    DEPENDS ${zort_stage}/zort.exe ${zort_stage}/zort-check.exe
    COMMENT "Portable zip ${zort_release_name}.zip"
    VERBATIM)
add_custom_target(zort_portable_zip ALL DEPENDS ${zort_zip})

find_program(ZORT_MAKENSIS makensis)
if(ZORT_MAKENSIS)
    add_custom_command(
        OUTPUT ${zort_installer}
        COMMAND ${ZORT_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
                -DSTAGE=${zort_stage} -DOUTFILE=${zort_installer}
                -DICON=${CMAKE_BINARY_DIR}/ui/win32/icons/zort.ico
                ${CMAKE_CURRENT_LIST_DIR}/zort.nsi
        DEPENDS ${zort_stage}/zort.exe ${zort_stage}/zort-check.exe
                ${CMAKE_CURRENT_LIST_DIR}/zort.nsi ${CMAKE_BINARY_DIR}/ui/win32/icons/zort.ico
        COMMENT "Installer zort-${PROJECT_VERSION}-setup.exe"
        VERBATIM)
    add_custom_target(zort_installer ALL DEPENDS ${zort_installer})

    # The installer run as a user would, silently, then the uninstaller: the files, the Start-menu
    # entry and the uninstall entry come and go.
    add_test(NAME packaging.windows_installer
        COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check-installer.sh ${CMAKE_COMMAND}
                ${CMAKE_CROSSCOMPILING_EMULATOR}
                ${zort_installer} ${zort_zip})
    set_tests_properties(packaging.windows_installer PROPERTIES RUN_SERIAL ON TIMEOUT 300)
else()
    message(WARNING "makensis not found (Debian package nsis): no Windows installer is built")
endif()
