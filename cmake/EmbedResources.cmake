# Writes a C++ source that holds files as byte arrays and finds them by file name, for
# EmbeddedResource (src/platform/Resources.h). Run as a script:
#     cmake -DOUTPUT=<file.cpp> "-DFILES=<a|b|...>" -P EmbedResources.cmake
set(entries "")
set(arrays "")
set(index 0)
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file IN LISTS FILES)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" length)
    math(EXPR size "${length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    get_filename_component(name "${file}" NAME)
    string(APPEND arrays "constexpr char kResource${index}[] = {${bytes} 0};\n")
    string(APPEND entries "        {\"${name}\", std::string_view(kResource${index}, ${size})},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from the files it holds; do not edit.
#include \"Resources.h\"

#include <stdexcept>
#include <string>
#include <utility>

namespace {
${arrays}
}  // namespace

std::string_view EmbeddedResource(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kResources[] = {
${entries}    };
    for (const auto& [resourceName, bytes] : kResources) {
        if (resourceName == name) return bytes;
    }
    throw std::runtime_error(\"no resource \" + std::string(name));
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
