# What `cmake --install` puts where, and the packages CPack makes of it: on Linux two Debian
# packages, `corvalen-cli` (the command-line tool, no Qt) and `corvalen` (the window, which
# depends on it); for Windows one zip of whichever programs the build has. The programs are
# referred to by target name, so a build without the window packages the tool alone.
include(GNUInstallDirs)

set(CORVALEN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CORVALEN_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/src/resources)
# The address the packages name as their maintainer: the build's contact address. Debian's
# control file must name one; a build without an address names a domain reserved as invalid
# (RFC 2606), which no mail ever reaches, rather than anybody's.
if(CORVALEN_CONTACT_ADDRESS)
    set(CORVALEN_PACKAGE_ADDRESS "${CORVALEN_CONTACT_ADDRESS}")
else()
    set(CORVALEN_PACKAGE_ADDRESS "no-contact-address@corvalen.invalid")
endif()

set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VENDOR "${CORVALEN_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvalen developers <${CORVALEN_PACKAGE_ADDRESS}>")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the programs' own files: nothing a subproject (GoogleTest) might install.
set(CPACK_COMPONENTS_ALL cli)
if(TARGET corvalen)
    list(APPEND CPACK_COMPONENTS_ALL window)
endif()

if(WIN32)
    # The zip: the programs and README.txt side by side in one folder.
    set(programs "")
    if(TARGET corvalen)
        install(TARGETS corvalen RUNTIME DESTINATION . COMPONENT window)
        string(APPEND programs "  corvalen.exe       the window: double-click it\n")
    endif()
    if(TARGET corvalen-cli)
        install(TARGETS corvalen-cli RUNTIME DESTINATION . COMPONENT cli)
        string(APPEND programs "  corvalen-cli.exe   the command-line tool: run \"corvalen-cli --help\"\n"
                               "                     in a command prompt opened in this folder\n")
    endif()
    set(CORVALEN_WINDOWS_PROGRAMS "${programs}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CORVALEN_WINDOWS_ARCH x64)
    else()
        set(CORVALEN_WINDOWS_ARCH x86)
    endif()
    # Line breaks for Notepad: CR LF. configure_file converts only the lines of its input,
    # not those inside a value it puts in, hence two steps.
    configure_file(${CORVALEN_PACKAGING_DIR}/README-windows.txt
                   ${CMAKE_BINARY_DIR}/packaging/README-lf.txt @ONLY)
    configure_file(${CMAKE_BINARY_DIR}/packaging/README-lf.txt
                   ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
    # The licence's text goes with every copy, as it asks.
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt
                  ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION . COMPONENT cli)

    set(CPACK_GENERATOR ZIP)
    set(CORVALEN_WINDOWS_PACKAGE "corvalen-${PROJECT_VERSION}-windows-${CORVALEN_WINDOWS_ARCH}")
    set(CPACK_PACKAGE_FILE_NAME ${CORVALEN_WINDOWS_PACKAGE})

    # Beside the zip, the installer: <package>.msi in the build folder, made by wixl and msibuild
    # (Debian's wixl and msitools) from packaging/corvalen.wxs. Cross builds need both tools.
    if(TARGET corvalen AND TARGET corvalen-cli AND CMAKE_CROSSCOMPILING)
        find_program(CORVALEN_WIXL wixl REQUIRED)
        find_program(CORVALEN_MSIBUILD msibuild REQUIRED)
        set(CORVALEN_MSI ${CMAKE_BINARY_DIR}/${CORVALEN_WINDOWS_PACKAGE}.msi)
        set(msi_files $<TARGET_FILE:corvalen> $<TARGET_FILE:corvalen-cli>
                      ${CMAKE_BINARY_DIR}/packaging/README.txt
                      ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
                      ${CORVALEN_RESOURCES_DIR}/corvalen.ico)
        # How to make a package of these files at any version (the test makes a newer one).
        # The files are passed with "|" between them: a list cannot hold a list.
        list(JOIN msi_files "|" msi_files)
        set(CORVALEN_MSI_MAKER -DWIXL=${CORVALEN_WIXL} -DMSIBUILD=${CORVALEN_MSIBUILD}
                               -DARCH=${CORVALEN_WINDOWS_ARCH}
                               -DWXS=${CORVALEN_PACKAGING_DIR}/corvalen.wxs -DFILES=${msi_files}
                               -P ${PROJECT_SOURCE_DIR}/cmake/MakeMsi.cmake)
        add_custom_command(OUTPUT ${CORVALEN_MSI}
                           COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION}
                                   -DOUTPUT=${CORVALEN_MSI} ${CORVALEN_MSI_MAKER}
                           DEPENDS corvalen corvalen-cli ${CORVALEN_PACKAGING_DIR}/corvalen.wxs
                                   ${PROJECT_SOURCE_DIR}/cmake/MakeMsi.cmake
                                   ${CORVALEN_PACKAGING_DIR}/README-windows.txt
                           VERBATIM)
        add_custom_target(msi ALL DEPENDS ${CORVALEN_MSI})
    endif()
else()
    # Manual pages and the Debian changelog are installed compressed, as Debian's policy asks
    # (-n: no name or time stamp, so the same input gives the same bytes).
    find_program(CORVALEN_GZIP gzip REQUIRED)
    configure_file(${CORVALEN_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
                   @ONLY)
    set(compressed "")
    foreach(source ${PROJECT_SOURCE_DIR}/src/cli/corvalen-cli.1
                   ${CORVALEN_RESOURCES_DIR}/corvalen.1
                   ${CMAKE_BINARY_DIR}/packaging/changelog)
        get_filename_component(name ${source} NAME)
        set(target ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
        add_custom_command(OUTPUT ${target}
                           COMMAND ${CORVALEN_GZIP} -9n -c ${source} > ${target}
                           DEPENDS ${source} VERBATIM)
        list(APPEND compressed ${target})
    endforeach()
    add_custom_target(packaging_files ALL DEPENDS ${compressed})

    set(doc ${CMAKE_INSTALL_DATADIR}/doc)
    set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
    if(TARGET corvalen-cli)
        install(TARGETS corvalen-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
        install(FILES ${CMAKE_BINARY_DIR}/packaging/corvalen-cli.1.gz DESTINATION ${man1}
                COMPONENT cli)
        install(FILES ${PROJECT_SOURCE_DIR}/src/cli/corvalen-cli.bash
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
                RENAME corvalen-cli COMPONENT cli)
        install(FILES ${CORVALEN_PACKAGING_DIR}/copyright
                      ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                DESTINATION ${doc}/corvalen-cli COMPONENT cli)
    endif()
    if(TARGET corvalen)
        install(TARGETS corvalen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
        install(FILES ${CMAKE_BINARY_DIR}/packaging/corvalen.1.gz DESTINATION ${man1}
                COMPONENT window)
        install(FILES ${CORVALEN_RESOURCES_DIR}/corvalen.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
        foreach(size 16 24 32 48)
            install(FILES ${CORVALEN_RESOURCES_DIR}/corvalen-${size}.png
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                    RENAME corvalen.png COMPONENT window)
        endforeach()
        install(FILES ${CORVALEN_RESOURCES_DIR}/corvalen-dfm.xml
                DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME corvalen.xml
                COMPONENT window)
        install(FILES ${CORVALEN_PACKAGING_DIR}/copyright
                      ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                DESTINATION ${doc}/corvalen COMPONENT window)
    endif()

    # One Debian package per component.
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SECTION devel)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

    # Each description's first line is the package's synopsis. (No CPACK_PACKAGE_DESCRIPTION_SUMMARY:
    # CPack would put it before each description as a first line of its own.)
    set(CPACK_DEBIAN_CLI_PACKAGE_NAME corvalen-cli)
    set(CPACK_DEBIAN_CLI_DESCRIPTION
        "character codes of Object Pascal form files, on the command line
In a text form file every character above 127 of a string value is written
as a character code (#20013#25991). corvalen-cli decodes such codes into
readable characters, encodes them back, and checks that a file comes back
the same, for scripts, folders of form files and version control (a git
diff driver). It needs no graphical toolkit.")

    set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME corvalen)
    set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "corvalen-cli (= ${PROJECT_VERSION})")
    # The window's captions are Chinese: without a CJK font they show as boxes.
    set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
    set(CPACK_DEBIAN_WINDOW_DESCRIPTION
        "character codes of Object Pascal form files, in a window
In a text form file every character above 127 of a string value is written
as a character code (#20013#25991). Corvalen shows the file's text in one
pane and a readable form in the other, converts both ways exactly, and
reads, saves, copies and compares the two panes.")
endif()

# What the packages need built, without the tests: `cmake --build <dir> --target programs`.
add_custom_target(programs)
foreach(program corvalen corvalen-cli packaging_files msi)
    if(TARGET ${program})
        add_dependencies(programs ${program})
    endif()
endforeach()

include(CPack)

if(CORVALEN_BUILD_TESTS)
    include(${PROJECT_SOURCE_DIR}/tests/packaging.cmake)
endif()
