// The two programs as a Windows user gets them: each one file that needs no DLL beside it (it
// imports only the system's own), nothing newer than Windows 7 SP1 imported, so that both start
// there (the 32-bit programs too, where their build is given), the window a GUI program with its
// icon and manifest, the tool a console program.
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

// The parts of a PE file the checks need: its subsystem, the DLLs it imports and the functions
// it imports from them by name.
struct ProgramFile {
    WORD machine = 0;
    WORD subsystem = 0;
    std::vector<std::string> imports;    // lower case
    std::vector<std::string> functions;  // as named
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
    program.machine = header.Machine;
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
        // The names in the import lookup table: entries of 8 bytes in a 64-bit program, 4 in a
        // 32-bit one, the top bit set for an import by number; each name follows a 2-byte hint.
        const bool wide = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        const DWORD table =
            import.OriginalFirstThunk != 0 ? import.OriginalFirstThunk : import.FirstThunk;
        for (std::size_t thunk = offsetOf(table); thunk < bytes.size(); thunk += wide ? 8 : 4) {
            const ULONGLONG value = wide ? At<ULONGLONG>(bytes, thunk) : At<DWORD>(bytes, thunk);
            if (value == 0) break;
            const ULONGLONG byNumber = wide ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
            if (value & byNumber) continue;
            const std::size_t function = offsetOf(static_cast<DWORD>(value));
            if (function + 2 < bytes.size())
                program.functions.emplace_back(bytes.c_str() + function + 2);
        }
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

// Functions that came after Windows 7 SP1: a program that imports one of them does not start
// there. The program looks up the ones it uses (the density functions) when it runs.
const std::set<std::string> kAfterWindows7{
    // user32, Windows 8.1 and 10: a window's and the system's density
    "GetDpiForWindow",
    "GetDpiForSystem",
    "GetSystemMetricsForDpi",
    "SystemParametersInfoForDpi",
    "AdjustWindowRectExForDpi",
    "SetProcessDpiAwarenessContext",
    "SetThreadDpiAwarenessContext",
    "GetThreadDpiAwarenessContext",
    "GetWindowDpiAwarenessContext",
    "GetAwarenessFromDpiAwarenessContext",
    "AreDpiAwarenessContextsEqual",
    "IsValidDpiAwarenessContext",
    "EnableNonClientDpiScaling",
    "LogicalToPhysicalPointForPerMonitorDPI",
    "PhysicalToLogicalPointForPerMonitorDPI",
    "GetDpiFromDpiAwarenessContext",
    "GetDisplayAutoRotationPreferences",
    // shcore (Windows 8.1)
    "GetDpiForMonitor",
    "SetProcessDpiAwareness",
    "GetProcessDpiAwareness",
    "GetScaleFactorForMonitor",
    // user32, Windows 8: pointer input
    "GetPointerType",
    "GetPointerInfo",
    "EnableMouseInPointer",
    // kernel32, Windows 8 and 10
    "GetSystemTimePreciseAsFileTime",
    "CreateFile2",
    "CopyFile2",
    "GetCurrentThreadStackLimits",
    "PrefetchVirtualMemory",
    "GetOverlappedResultEx",
    "WaitOnAddress",
    "WakeByAddressSingle",
    "WakeByAddressAll",
    "SetThreadDescription",
    "GetThreadDescription",
    "CreateFileMappingFromApp",
    "MapViewOfFileFromApp",
    "GetPackageFamilyName",
    "GetCurrentPackageFullName",
    "GetCurrentPackageId",
    "SetDefaultDllDirectories",
    "AddDllDirectory",
    "RemoveDllDirectory",
    "SetProcessMitigationPolicy",
    "GetProcessMitigationPolicy",
    "GetFileInformationByName",
    "VirtualAlloc2",
    "MapViewOfFile3",
    "DiscardVirtualMemory",
    "OfferVirtualMemory",
    "ReclaimVirtualMemory",
};

// DLLs that Windows 7 SP1 does not have as it comes.
bool IsAfterWindows7Dll(const std::string& dll) {
    return dll == "shcore.dll" || dll == "ucrtbase.dll" || dll.rfind("api-ms-win-", 0) == 0;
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

// Both programs of each build the test knows: this one's, and the 32-bit one's where given.
struct BuiltProgram {
    const char* path;
    WORD machine;
};

std::vector<BuiltProgram> BuiltPrograms() {
    std::vector<BuiltProgram> programs{
        {CORVALEN_WINDOW_EXE, IMAGE_FILE_MACHINE_AMD64},
        {CORVALEN_CLI_EXE, IMAGE_FILE_MACHINE_AMD64},
    };
#ifdef CORVALEN_WINDOW_EXE_I686
    programs.push_back({CORVALEN_WINDOW_EXE_I686, IMAGE_FILE_MACHINE_I386});
    programs.push_back({CORVALEN_CLI_EXE_I686, IMAGE_FILE_MACHINE_I386});
#endif
    return programs;
}

TEST(ProgramFiles, ImportNothingNewerThanWindows7) {
    // The reader finds the functions: one the window surely imports.
    const ProgramFile self = ReadProgramFile(CORVALEN_WINDOW_EXE);
    EXPECT_NE(std::find(self.functions.begin(), self.functions.end(), "CreateWindowExW"),
              self.functions.end())
        << "the import reader finds no functions: " << Listed(self.functions);
    for (const BuiltProgram& built : BuiltPrograms()) {
        SCOPED_TRACE(built.path);
        const ProgramFile program = ReadProgramFile(built.path);
        EXPECT_EQ(program.machine, built.machine);
        EXPECT_GT(program.functions.size(), 20u);
        for (const std::string& function : program.functions)
            EXPECT_EQ(kAfterWindows7.count(function), 0u) << function << " is newer than Windows 7";
        for (const std::string& dll : program.imports)
            EXPECT_FALSE(IsAfterWindows7Dll(dll)) << dll << " is not on Windows 7";
    }
}

std::string ResourceOf(HMODULE module, const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module, found));
}

// A string of a program's version resource, in its one language (US English, UTF-16).
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// What Properties > Details shows: both programs say what they are, of which version, whose.
TEST(ProgramFiles, BothCarryTheirVersion) {
    const std::wstring version = L"" CORVALEN_VERSION;  // "1.2"
    const struct {
        const char* path;
        const wchar_t* fileName;
    } cases[] = {{CORVALEN_WINDOW_EXE, L"corvalen.exe"}, {CORVALEN_CLI_EXE, L"corvalen-cli.exe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string narrow = c.path;
        const std::wstring path(narrow.begin(), narrow.end());
        std::vector<char> info(GetFileVersionInfoSizeW(path.c_str(), nullptr));
        ASSERT_FALSE(info.empty()) << "no version resource";
        ASSERT_TRUE(
            GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT size = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
        const DWORD major = std::stoul(version.substr(0, version.find(L'.')));
        const DWORD minor = std::stoul(version.substr(version.find(L'.') + 1));
        EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
        EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(VersionString(info, L"ProductName"), L"Corvalen");
        EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
        EXPECT_EQ(VersionString(info, L"FileVersion"), version + L".0.0");
        EXPECT_EQ(VersionString(info, L"OriginalFilename"), c.fileName);
        EXPECT_NE(VersionString(info, L"FileDescription").find(L"form files"), std::wstring::npos);
        EXPECT_EQ(VersionString(info, L"LegalCopyright"),
                  L"Copyright (c) 2026 The Corvalen authors. MIT License.");
        // The company is the copyright's holder.
        EXPECT_EQ(VersionString(info, L"CompanyName"), L"The Corvalen authors");
    }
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
    // Sharp at every display scale: per-monitor aware, and system aware where that is not known.
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
    FreeLibrary(program);
}

}  // namespace
