# Makes the Windows Installer package of a Windows build: wixl builds it from
# packaging/corvalen.wxs in a folder of its own holding the files it takes, then msibuild adds
# what wixl has no element for: the Environment row of the optional feature (the program folder
# appended to the user's PATH on install, taken out again on uninstall) and the two standard
# actions that write and remove it.
#   cmake -DWIXL=... -DMSIBUILD=... -DARCH=x64|x86 -DVERSION=1.2 -DWXS=.../corvalen.wxs
#         "-DFILES=a.exe|b.exe|README.txt|LICENSE.txt|corvalen.ico" -DOUTPUT=.../x.msi
#         -P MakeMsi.cmake
get_filename_component(output ${OUTPUT} ABSOLUTE)
set(stage ${output}.files)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
# wixl 0.101 finds its files only relative to the folder it runs in.
string(REPLACE "|" ";" files "${FILES}")
file(COPY ${files} DESTINATION ${stage})
file(REMOVE ${output})

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${stage} RESULT_VARIABLE result
                    OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(NOT result EQUAL 0)
        file(REMOVE ${output})
        message(FATAL_ERROR "${ARGN} failed:\n${log}")
    endif()
endfunction()

run(${WIXL} -a ${ARCH} -D Version=${VERSION} -o ${output} ${WXS})
file(WRITE ${stage}/Environment.idt
     "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n"
     # "=-": set on install, removed on uninstall; "[~];" before the value: appended.
     "UserPath\t=-PATH\t[~];[INSTALLDIR]\tPathEntry\n")
run(${MSIBUILD} ${output} -i Environment.idt)
foreach(action "RemoveEnvironmentStrings;3300" "WriteEnvironmentStrings;5200")
    list(GET action 0 name)
    list(GET action 1 sequence)
    run(${MSIBUILD} ${output} -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('${name}', ${sequence})")
endforeach()
file(REMOVE_RECURSE ${stage})
file(SIZE ${output} size)
message(STATUS "${output}: ${size} bytes")
