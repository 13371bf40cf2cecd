# What only Windows has: the system's ANSI code page, sharing modes, wide paths, replacing a file
# whole, the system's error texts.
add_executable(WindowsFileTest ${CMAKE_CURRENT_LIST_DIR}/WindowsFileTest.cpp)
target_link_libraries(WindowsFileTest PRIVATE panetext GTest::gtest_main)
target_include_directories(WindowsFileTest PRIVATE ${PROJECT_SOURCE_DIR}/tests)

add_test(NAME WindowsFileTest.WindowsFiles COMMAND WindowsFileTest --gtest_filter=WindowsFiles.*)
set_tests_properties(WindowsFileTest.WindowsFiles PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")

# Under wine each process takes its ANSI code page from the locale it starts under: one run of
# each code page suite per locale. On Windows itself the code page is the system's setting.
if(CMAKE_CROSSCOMPILING)
    foreach(row "CodePage936;zh_CN.UTF-8" "CodePage1252;C.UTF-8" "CodePage1252;en_US.UTF-8")
        list(GET row 0 suite)
        list(GET row 1 locale)
        add_test(NAME WindowsFileTest.${suite}.${locale}
                 COMMAND WindowsFileTest --gtest_filter=${suite}.*)
        set_tests_properties(WindowsFileTest.${suite}.${locale} PROPERTIES
                             ENVIRONMENT "LC_ALL=${locale}")
    endforeach()
endif()

# The window's icon and manifest, linked into a test program as into the window's.
add_executable(WindowsResourceTest ${CMAKE_CURRENT_LIST_DIR}/WindowsResourceTest.cpp
                                   ${PROJECT_SOURCE_DIR}/src/resources/corvalen.rc)
target_link_libraries(WindowsResourceTest PRIVATE GTest::gtest_main)
add_test(NAME WindowsResourceTest COMMAND WindowsResourceTest)

# corvalen-cli.exe as a process: binary standard streams, arguments in UTF-16.
add_executable(WindowsCliTest ${CMAKE_CURRENT_LIST_DIR}/WindowsCliTest.cpp)
target_link_libraries(WindowsCliTest PRIVATE GTest::gtest_main)
target_include_directories(WindowsCliTest PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(WindowsCliTest PRIVATE CORVALEN_CLI_PATH="$<TARGET_FILE:corvalen-cli>")
add_dependencies(WindowsCliTest corvalen-cli)
add_test(NAME WindowsCliTest COMMAND WindowsCliTest)
set_tests_properties(WindowsCliTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")

# The programs as shipped: only the system's DLLs imported; the window a GUI program with its
# icon and manifest. Under wine the build folder is on drive Z:.
if(TARGET corvalen)
    if(CMAKE_CROSSCOMPILING)
        set(program_drive "Z:")
    endif()
    add_executable(Win32ProgramFilesTest ${CMAKE_CURRENT_LIST_DIR}/Win32ProgramFilesTest.cpp)
    target_link_libraries(Win32ProgramFilesTest PRIVATE GTest::gtest_main version)
    target_compile_definitions(Win32ProgramFilesTest PRIVATE
        CORVALEN_VERSION="${PROJECT_VERSION}"
        CORVALEN_WINDOW_EXE="${program_drive}$<TARGET_FILE:corvalen>"
        CORVALEN_CLI_EXE="${program_drive}$<TARGET_FILE:corvalen-cli>")
    # The 32-bit programs' build folder, for their import tables (the Windows step gives it).
    set(CORVALEN_I686_BUILD "" CACHE PATH "The 32-bit Windows build, whose programs are checked too")
    if(CORVALEN_I686_BUILD)
        target_compile_definitions(Win32ProgramFilesTest PRIVATE
            CORVALEN_WINDOW_EXE_I686="${program_drive}${CORVALEN_I686_BUILD}/src/corvalen.exe"
            CORVALEN_CLI_EXE_I686="${program_drive}${CORVALEN_I686_BUILD}/src/cli/corvalen-cli.exe")
    endif()
    add_dependencies(Win32ProgramFilesTest corvalen corvalen-cli)
    add_test(NAME Win32ProgramFilesTest COMMAND Win32ProgramFilesTest)
endif()
