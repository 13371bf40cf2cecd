# The packages and what goes into them: the manual page and the completion against the help the
# built corvalen-cli prints, the Debian packages checked with lintian and unpacked, the Windows zip.
# Included by cmake/packaging.cmake, after the install rules.
if(NOT WIN32 AND TARGET corvalen-cli)
    find_program(CORVALEN_BASH bash REQUIRED)
    add_test(NAME ManualPage
             COMMAND ${CORVALEN_BASH} ${CMAKE_CURRENT_LIST_DIR}/man-page-test.sh
                     $<TARGET_FILE:corvalen-cli> ${PROJECT_SOURCE_DIR}/src/cli/corvalen-cli.1)
    add_test(NAME BashCompletion
             COMMAND ${CORVALEN_BASH} ${CMAKE_CURRENT_LIST_DIR}/completion-test.sh
                     $<TARGET_FILE:corvalen-cli> ${PROJECT_SOURCE_DIR}/src/cli/corvalen-cli.bash)

    # The packages of an ordinary build only: a sanitizer build's programs are not for users.
    if(NOT CORVALEN_SANITIZE)
        set(packages corvalen-cli)
        if(TARGET corvalen)
            list(APPEND packages corvalen)
        endif()
        add_test(NAME DebianPackages
                 COMMAND ${CORVALEN_BASH} ${CMAKE_CURRENT_LIST_DIR}/package-test.sh
                         ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${packages})
        set_tests_properties(DebianPackages PROPERTIES LABELS package)
    endif()
endif()

if(WIN32)
    set(programs "")
    foreach(program corvalen corvalen-cli)
        if(TARGET ${program})
            list(APPEND programs ${program}.exe)
        endif()
    endforeach()
    add_test(NAME WindowsZip
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DPACKAGE=${CORVALEN_WINDOWS_PACKAGE} "-DPROGRAMS=${programs}"
                     -P ${CMAKE_CURRENT_LIST_DIR}/windows-zip-test.cmake)
    set_tests_properties(WindowsZip PROPERTIES LABELS package)

    # The installer, installed, upgraded and removed under wine in a prefix of its own.
    if(CORVALEN_MSI AND CORVALEN_WINDOWS_ARCH STREQUAL "x64")
        find_program(CORVALEN_BASH bash REQUIRED)
        add_test(NAME WindowsInstaller
                 COMMAND ${CORVALEN_BASH} ${CMAKE_CURRENT_LIST_DIR}/win32/msi-test.sh
                         ${CORVALEN_MSI} ${PROJECT_VERSION} ${CMAKE_COMMAND}
                         ${CORVALEN_MSI_MAKER})
        set_tests_properties(WindowsInstaller PROPERTIES LABELS package TIMEOUT 600)
    endif()
endif()
