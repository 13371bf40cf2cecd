// The window's Windows resources, linked into this test as into the program: the icon MAINICON
// and the manifest (common controls 6, the user's own rights).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>
#include <string_view>

namespace {

std::string_view ResourceBytes(const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(nullptr, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(nullptr, found);
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(WindowsResources, IconHoldsFourSizesWithAlpha) {
    const std::string_view group =
        ResourceBytes(L"MAINICON", MAKEINTRESOURCEW(14));  // an icon group
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    IconGroupHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(IconGroupEntry));

    std::set<int> sizes;
    for (WORD i = 0; i < header.count; ++i) {
        IconGroupEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        SCOPED_TRACE(entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 32);
        sizes.insert(entry.width);

        // The image (resource type 3): a bitmap header, then the pixels as blue, green, red and
        // alpha, then the mask. An alpha channel in use: clear pixels and others.
        const std::string_view image =
            ResourceBytes(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
        BITMAPINFOHEADER info;
        ASSERT_GE(image.size(), sizeof info);
        std::memcpy(&info, image.data(), sizeof info);
        EXPECT_EQ(info.biBitCount, 32);
        const std::size_t pixels = std::size_t{entry.width} * entry.width;
        ASSERT_GE(image.size(), info.biSize + 4 * pixels);
        std::set<unsigned char> alphas;
        for (std::size_t p = 0; p < pixels; ++p) {
            alphas.insert(static_cast<unsigned char>(image[info.biSize + 4 * p + 3]));
        }
        EXPECT_TRUE(alphas.count(0) && alphas.size() > 1) << "no alpha channel in use";
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48}));
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 32, 32, 0), nullptr);
}

TEST(WindowsResources, ManifestAsksForCommonControls6AndTheUsersRights) {
    const std::string manifest(ResourceBytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)));
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\" uiAccess=\"false\""}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " in\n" << manifest;
    }

    // The system honours it: comctl32 comes from the side-by-side assembly of version 6 (whose
    // DllGetVersion under wine says 5.81, so its folder is what tells).
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t file[MAX_PATH] = {};
    GetModuleFileNameW(controls, file, MAX_PATH);
    std::wstring path(file);
    for (wchar_t& c : path)
        c = towlower(c);
    EXPECT_NE(path.find(L"microsoft.windows.common-controls_"), std::wstring::npos) << file;
    EXPECT_NE(path.find(L"_6.0."), std::wstring::npos) << file;
}

}  // namespace
