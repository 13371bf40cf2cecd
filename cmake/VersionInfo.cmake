# The version resource of a Windows program (Properties > Details): the project's version as
# file and product version, the product name, a description, the original file name and the
# copyright line with the licence's name.
set(CORVALEN_LEGAL_COPYRIGHT "${CORVALEN_COPYRIGHT}. MIT License.")

# corvalen_version_info(<target> <description>): gives a Windows program its version resource.
function(corvalen_version_info target description)
    string(REPLACE "." ";" parts "${PROJECT_VERSION}.0.0.0")
    list(SUBLIST parts 0 4 parts)
    list(JOIN parts "," CORVALEN_VERSION_NUMBERS)
    list(JOIN parts "." CORVALEN_VERSION_TEXT)
    set(CORVALEN_DESCRIPTION "${description}")
    set(CORVALEN_FILE_NAME "${target}.exe")
    set(CORVALEN_INTERNAL_NAME "${target}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/src/resources/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
