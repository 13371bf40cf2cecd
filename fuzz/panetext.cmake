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

# The tool's engine against the whole-text conversions, under the same GBK locale, so that files
# without a mark take the multi-byte path.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
    get_target_property(cli_sources cli_core SOURCES)
    get_target_property(cli_dir cli_core SOURCE_DIR)
    add_executable(FuzzEngine ${CMAKE_CURRENT_SOURCE_DIR}/FuzzEngine.cpp
        ${cli_dir}/ConversionEngine.cpp ${panetext_sources} ${conversion_sources})
    target_include_directories(FuzzEngine PRIVATE ${cli_dir} ${panetext_dir} ${conversion_dir}
        ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(FuzzEngine PRIVATE ${conversion_fuzz_flags})
    target_link_options(FuzzEngine PRIVATE ${conversion_fuzz_flags})

    set(fuzz_inputs ${CMAKE_CURRENT_BINARY_DIR}/FuzzEngine-inputs)
    file(MAKE_DIRECTORY ${fuzz_inputs})
    add_test(NAME FuzzEngine
        COMMAND FuzzEngine -max_total_time=${CORVALEN_FUZZ_SECONDS} -max_len=1024
                -dict=${CMAKE_CURRENT_SOURCE_DIR}/conversion.dict
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/FuzzEngine- ${fuzz_inputs})
    set_tests_properties(FuzzEngine PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout}
                         ENVIRONMENT "LC_ALL=zh_CN.GBK")
endif()
