# A libFuzzer target for reading file bytes and for the save's choice of encoding, a test (label
# "fuzz") like the conversion targets. It runs under a GBK locale, so that the code page is a
# multi-byte one converted by iconv.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
    get_target_property(panetext_sources panetext SOURCES)
    get_target_property(panetext_dir panetext SOURCE_DIR)
    list(TRANSFORM panetext_sources PREPEND "${panetext_dir}/")

    add_executable(FuzzFileBytes ${CMAKE_CURRENT_SOURCE_DIR}/FuzzFileBytes.cpp ${panetext_sources})
    target_include_directories(FuzzFileBytes PRIVATE
        ${panetext_dir} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(FuzzFileBytes PRIVATE ${conversion_fuzz_flags})
    target_link_options(FuzzFileBytes PRIVATE ${conversion_fuzz_flags})

    set(fuzz_inputs ${CMAKE_CURRENT_BINARY_DIR}/FuzzFileBytes-inputs)
    file(MAKE_DIRECTORY ${fuzz_inputs})
    add_test(NAME FuzzFileBytes
        COMMAND FuzzFileBytes -max_total_time=${CORVALEN_FUZZ_SECONDS} -max_len=4096
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/FuzzFileBytes- ${fuzz_inputs})
    math(EXPR fuzz_timeout "${CORVALEN_FUZZ_SECONDS} + 120")
    set_tests_properties(FuzzFileBytes PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout}
                         ENVIRONMENT "LC_ALL=zh_CN.GBK")
endif()
