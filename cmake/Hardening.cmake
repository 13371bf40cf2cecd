# Debian's hardening flags, as its own packages are built: fortified libc calls, the stack
# protector, read-only relocations and immediate binding. Asked of dpkg-buildflags, so that they
# follow the system's; its optimisation and debug flags are left to the build type. Native Linux
# builds only: the sanitizers and the fuzzers bring their own checks, and fortification needs an
# optimised build.
option(CORVALEN_HARDEN "Build with the system's hardening flags (dpkg-buildflags)" ON)
if(NOT CORVALEN_HARDEN OR NOT UNIX OR CMAKE_CROSSCOMPILING OR CORVALEN_SANITIZE OR
   CORVALEN_BUILD_FUZZ)
    return()
endif()
find_program(CORVALEN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT CORVALEN_DPKG_BUILDFLAGS)
    message(STATUS "No dpkg-buildflags: built without the hardening flags")
    return()
endif()

# corvalen_build_flags(<variable> <FLAGS>): the hardening part of dpkg-buildflags' <FLAGS>.
function(corvalen_build_flags variable name)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${CORVALEN_DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

corvalen_build_flags(preprocessor_flags CPPFLAGS)
corvalen_build_flags(compiler_flags CXXFLAGS)
corvalen_build_flags(linker_flags LDFLAGS)
list(JOIN preprocessor_flags " " shown)
foreach(flags compiler_flags linker_flags)
    list(JOIN ${flags} " " more)
    string(APPEND shown " ${more}")
endforeach()
message(STATUS "Hardening flags: ${shown}")
# _FORTIFY_SOURCE warns without optimisation.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${preprocessor_flags}>" ${compiler_flags})
add_link_options(${linker_flags})
