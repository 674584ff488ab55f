// The File Types page over the current user's real classes key, in the
// association tests' own Wine prefix: the boxes show what is associated,
// and OK does registry work only for the boxes the user changed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "options/file_associations.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/options/options_dialog_run.h"
#include "tests/support/e2e.h"
#include "tests/support/scratch_folder.h"

namespace {

// Every value under a key and its subkeys, by "path\name", with its type
// and bytes.
using RegistryDump = std::map<std::wstring, std::string>;

void DumpKey(HKEY key, const std::wstring& path, RegistryDump& dump) {
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string bytes(size, '\0');
        nameLength = 16384;
        RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size);
        dump[path + L"\\" + name] = std::to_string(type) + ":" + bytes;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        dump[path + L"\\" + name + L"\\"] = "key";
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        DumpKey(child, path + L"\\" + name, dump);
        RegCloseKey(child);
    }
}

RegistryDump UserClasses() {
    RegistryDump dump;
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_READ, &classes) != ERROR_SUCCESS) return dump;
    DumpKey(classes, L"", dump);
    RegCloseKey(classes);
    return dump;
}

// The entries that differ between two dumps, each by its path.
std::map<std::wstring, bool> Differences(const RegistryDump& before, const RegistryDump& after) {
    std::map<std::wstring, bool> changed;
    for (const auto& [path, value] : before)
        if (after.count(path) == 0 || after.at(path) != value) changed[path] = true;
    for (const auto& [path, value] : after)
        if (before.count(path) == 0) changed[path] = true;
    return changed;
}

class FileTypesPage : public ::testing::Test {
  protected:
    void SetUp() override {
        HKEY existing = nullptr;
        ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kProgIdKey, 0, KEY_READ, &existing), ERROR_SUCCESS)
            << "another test left the program's class behind";
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        const std::wstring ini = (TestScratchFolder() / L"Corvanta.ini").wstring();
        ASSERT_TRUE(E2eWriteFile(ini, E2eUtf16File(L"")));
        g_Settings = AppSettings();
        LoadSettingsFromFile(ini);
    }
    void TearDown() override {
        for (const FileTypeAssociation& type : FileTypeTable) SetExtensionAssociation(type.extension, false);
        // Giving the types up keeps the program's class; the test made it.
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgIdKey);
    }
    static constexpr const wchar_t* kProgIdKey = L"Software\\Classes\\Corvanta.AudioFile";
};

TEST_F(FileTypesPage, BoxesShowTheAssociationsAndOkChangesOnlyWhatTheUserChanged) {
    // WAV is ours already, so the program's own class exists before.
    ASSERT_TRUE(SetExtensionAssociation(L".wav", true));
    ASSERT_FALSE(IsExtensionAssociated(L".mp3"));
    {
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        for (const FileTypeAssociation& type : FileTypeTable)
            EXPECT_EQ(IsDlgButtonChecked(run.dialog, type.checkboxId) == BST_CHECKED,
                      IsExtensionAssociated(type.extension))
                << E2eToUtf8(type.extension);
        EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_ASSOC_WAV));

        const RegistryDump before = UserClasses();
        ASSERT_TRUE(SetCheckBox(run.dialog, IDC_ASSOC_MP3, true));
        ASSERT_EQ(run.Press(IDOK), IDOK);
        const std::map<std::wstring, bool> changed = Differences(before, UserClasses());
        EXPECT_FALSE(changed.empty());
        for (const auto& [path, unused] : changed)
            EXPECT_EQ(path.rfind(L"\\.mp3\\", 0), 0u) << "changed beside .mp3: " << E2eToUtf8(path);
    }
    EXPECT_TRUE(IsExtensionAssociated(L".mp3"));
    EXPECT_TRUE(IsExtensionAssociated(L".wav"));

    // OK with no box changed leaves the classes as they were.
    const RegistryDump before = UserClasses();
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_ASSOC_MP3));
    ASSERT_EQ(run.Press(IDOK), IDOK);
    EXPECT_EQ(UserClasses(), before);
}

}  // namespace
