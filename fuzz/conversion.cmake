# libFuzzer targets for the two conversions, each also a test (label "fuzz") that runs for
# CORVALEN_FUZZ_SECONDS. The conversion sources are compiled into each target again, so that only
# these targets carry the fuzzer's instrumentation and sanitizers.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(conversion_fuzz_flags
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    get_target_property(conversion_sources conversion SOURCES)
    get_target_property(conversion_dir conversion SOURCE_DIR)
    list(TRANSFORM conversion_sources PREPEND "${conversion_dir}/")

    foreach(fuzzer FuzzCodesToChars FuzzCharsToCodes)
        add_executable(${fuzzer} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzzer}.cpp ${conversion_sources})
        target_include_directories(${fuzzer} PRIVATE
            ${conversion_dir} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
        target_compile_options(${fuzzer} PRIVATE ${conversion_fuzz_flags})
        target_link_options(${fuzzer} PRIVATE ${conversion_fuzz_flags})

        # The inputs the fuzzer finds stay in the build folder and seed the next run.
        set(fuzz_inputs ${CMAKE_CURRENT_BINARY_DIR}/${fuzzer}-inputs)
        file(MAKE_DIRECTORY ${fuzz_inputs})
        add_test(NAME ${fuzzer}
            COMMAND ${fuzzer} -max_total_time=${CORVALEN_FUZZ_SECONDS} -max_len=2048
                    -dict=${CMAKE_CURRENT_SOURCE_DIR}/conversion.dict
                    -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${fuzzer}- ${fuzz_inputs})
        math(EXPR fuzz_timeout "${CORVALEN_FUZZ_SECONDS} + 120")
        set_tests_properties(${fuzzer} PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout})
    endforeach()
else()
    message(WARNING "The fuzz targets need clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
