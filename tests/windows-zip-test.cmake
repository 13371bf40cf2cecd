# Makes the Windows zip of a build with CPack in a folder of its own and checks it: named for
# its version and architecture, one folder holding exactly the programs and README.txt, the
# README with Windows line breaks naming each program.
# cmake -DBUILD_DIR=... -DPACKAGE=corvalen-<version>-windows-<arch> -DPROGRAMS=a.exe;b.exe -P ...
set(work ${BUILD_DIR}/windows-zip-test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G ZIP
                        -B ${work}
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
endif()
set(zip ${work}/${PACKAGE}.zip)
if(NOT EXISTS ${zip})
    file(GLOB made ${work}/*.zip)
    message(FATAL_ERROR "no ${PACKAGE}.zip; cpack made: ${made}")
endif()
file(SIZE ${zip} size)
message(STATUS "${PACKAGE}.zip: ${size} bytes")

file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${work}/unpacked)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work}/unpacked ${work}/unpacked/*)
set(expected README.txt ${PROGRAMS})
list(TRANSFORM expected PREPEND ${PACKAGE}/)
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "the zip holds\n  ${files}\nnot\n  ${expected}")
endif()

file(READ ${work}/unpacked/${PACKAGE}/README.txt readme)
# The bytes as " 43 6f ... 0d 0a": every LF must come after a CR, every CR before an LF.
file(READ ${work}/unpacked/${PACKAGE}/README.txt bytes HEX)
string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
string(REPLACE " 0d 0a" " --" bytes "${bytes}")
if(bytes MATCHES " 0[ad]")
    message(FATAL_ERROR "README.txt has line breaks other than CR LF")
endif()
foreach(program ${PROGRAMS})
    string(FIND "${readme}" "${program}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "README.txt does not name ${program}:\n${readme}")
    endif()
endforeach()
file(REMOVE_RECURSE ${work})
message(STATUS "the zip holds ${expected}")
