// The DLLs corvanta.exe binds when its process starts, read from its import
// table: the ones needed only at the first network or https request, the
// first Open dialog, FFmpeg's first random seed or the first text spoken
// through a screen reader's automation object are bound on first use
// instead (cmake/delay_load.cmake), so a target that links one of them
// plainly shows here.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

// The names of the import directory's DLLs, upper-cased; empty when the
// file is not a 64-bit image.
std::vector<std::string> ImportedDllNames(const std::string& image) {
    auto at = [&](size_t offset, size_t size) { return offset + size <= image.size() ? image.data() + offset : nullptr; };
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return {};
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64)));
    if (nt == nullptr || nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return {};
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(dos->e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
           nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    if (sections == nullptr) return {};
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return image.size();
    };
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (size_t offset = fileOffset(directory.VirtualAddress);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (entry == nullptr || entry->Name == 0) break;
        const char* name = at(fileOffset(entry->Name), 1);
        if (name == nullptr) break;
        std::string upper(name, strnlen(name, image.data() + image.size() - name));
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        names.push_back(upper);
    }
    return names;
}

TEST(StartImports, TheNetworkSecurityDialogRandomAndAutomationLibrariesWaitForTheirFirstUse) {
    const std::optional<std::string> image = E2eReadFile(E2eProgramPath());
    ASSERT_TRUE(image.has_value()) << "cannot read " << E2eToUtf8(E2eProgramPath());
    const std::vector<std::string> names = ImportedDllNames(*image);
    // The reader itself: the program binds these at start.
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "KERNEL32.DLL"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "COMCTL32.DLL"), names.end());
    for (const char* later : {"SECUR32.DLL", "CRYPT32.DLL", "COMDLG32.DLL", "BCRYPT.DLL", "WS2_32.DLL", "OLEAUT32.DLL"})
        EXPECT_EQ(std::find(names.begin(), names.end(), later), names.end()) << later << " is bound at start";
}

}  // namespace
