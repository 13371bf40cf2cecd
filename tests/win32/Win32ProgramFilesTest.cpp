// The two programs as a Windows user gets them: each one file that needs no DLL beside it (it
// imports only the system's own), the window a GUI program with its icon and manifest, the tool
// a console program.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The parts of a PE file the checks need: its subsystem and the DLLs it imports.
struct ProgramFile {
    WORD subsystem = 0;
    std::vector<std::string> imports;  // lower case
};

template <class T>
T At(const std::string& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

ProgramFile ReadProgramFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    ProgramFile program;
    const auto dos = At<IMAGE_DOS_HEADER>(bytes, 0);
    EXPECT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    const std::size_t nt = static_cast<std::size_t>(dos.e_lfanew);
    EXPECT_EQ(At<DWORD>(bytes, nt), IMAGE_NT_SIGNATURE);
    const auto header = At<IMAGE_FILE_HEADER>(bytes, nt + 4);
    const std::size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const WORD magic = At<WORD>(bytes, optional);
    EXPECT_TRUE(magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC || magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    IMAGE_DATA_DIRECTORY importTable{};
    if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        const auto headers = At<IMAGE_OPTIONAL_HEADER64>(bytes, optional);
        program.subsystem = headers.Subsystem;
        importTable = headers.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else {
        const auto headers = At<IMAGE_OPTIONAL_HEADER32>(bytes, optional);
        program.subsystem = headers.Subsystem;
        importTable = headers.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    }

    // Relative addresses become file offsets through the section that holds them.
    std::vector<IMAGE_SECTION_HEADER> sections;
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
        sections.push_back(At<IMAGE_SECTION_HEADER>(
            bytes, optional + header.SizeOfOptionalHeader + i * sizeof(IMAGE_SECTION_HEADER)));
    }
    const auto offsetOf = [&sections](DWORD address) -> std::size_t {
        for (const IMAGE_SECTION_HEADER& section : sections) {
            const DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (address >= section.VirtualAddress && address < section.VirtualAddress + size)
                return address - section.VirtualAddress + section.PointerToRawData;
        }
        return std::string::npos;
    };

    EXPECT_NE(importTable.VirtualAddress, 0u) << "no import table";
    std::size_t entry = offsetOf(importTable.VirtualAddress);
    for (; entry < bytes.size(); entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto import = At<IMAGE_IMPORT_DESCRIPTOR>(bytes, entry);
        if (import.Name == 0) break;
        const std::size_t name = offsetOf(import.Name);
        if (name >= bytes.size()) break;
        std::string dll(bytes.c_str() + name);
        std::transform(dll.begin(), dll.end(), dll.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        program.imports.push_back(dll);
    }
    return program;
}

// DLLs every Windows has: no compiler runtime (libstdc++, libgcc, winpthread) among them.
bool IsSystemDll(const std::string& dll) {
    static const std::set<std::string> kSystem{
        "kernel32.dll", "user32.dll",  "gdi32.dll",    "comctl32.dll", "comdlg32.dll",
        "shell32.dll",  "ole32.dll",   "oleaut32.dll", "advapi32.dll", "msvcrt.dll",
        "ucrtbase.dll", "shlwapi.dll", "uxtheme.dll",  "msimg32.dll",  "ntdll.dll"};
    return kSystem.count(dll) != 0 || dll.rfind("api-ms-win-", 0) == 0;
}

std::string Listed(const std::vector<std::string>& names) {
    std::ostringstream out;
    for (const std::string& name : names)
        out << name << " ";
    return out.str();
}

struct ProgramCase {
    const char* path;
    WORD subsystem;
};

TEST(ProgramFiles, ImportOnlySystemDllsAndHaveTheirSubsystem) {
    const ProgramCase cases[] = {
        {CORVALEN_WINDOW_EXE, IMAGE_SUBSYSTEM_WINDOWS_GUI},
        {CORVALEN_CLI_EXE, IMAGE_SUBSYSTEM_WINDOWS_CUI},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramFile program = ReadProgramFile(c.path);
        EXPECT_EQ(program.subsystem, c.subsystem);
        EXPECT_FALSE(program.imports.empty());
        for (const std::string& dll : program.imports)
            EXPECT_TRUE(IsSystemDll(dll))
                << dll << " is not a system DLL; all: " << Listed(program.imports);
    }
}

std::string ResourceOf(HMODULE module, const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module, found));
}

TEST(ProgramFiles, TheWindowCarriesItsIconAndManifest) {
    const std::string path = CORVALEN_WINDOW_EXE;
    const HMODULE program =
        LoadLibraryExW(std::wstring(path.begin(), path.end()).c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << GetLastError();
    EXPECT_FALSE(ResourceOf(program, L"MAINICON", MAKEINTRESOURCEW(14)).empty())  // icon group
        << "no MAINICON";
    const std::string manifest = ResourceOf(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    FreeLibrary(program);
}

}  // namespace
