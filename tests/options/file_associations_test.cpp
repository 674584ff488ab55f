// File associations: the routines over a scratch classes key (what other
// programs left there, and what must survive us), the current user's real
// key against the machine's, and a WAV opened through the written open
// command starting the real program with it. CTest runs these in a Wine
// prefix of their own; each test removes what it wrote.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "options/file_associations.h"
#include "platform/system/system.h"
#include "tests/e2e/player.h"
#include "tests/support/e2e.h"

namespace {

// The ProgID the routines write. Comparison is case-sensitive: the lower-case spelling does not
// count as ours.
const wchar_t kProgId[] = L"Corvanta.AudioFile";
// The open command's key under the ProgID, relative to a classes key.
const wchar_t kCommandKey[] = L"Corvanta.AudioFile\\shell\\open\\command";

// A registry value as stored, its type plus raw bytes including any terminator, so the tests can
// check the exact layout.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

// Raw UTF-16 bytes of text, two per wchar_t: "ab" gives 6 bytes with the terminator and 4 without.
std::string WideBytes(const std::wstring& text, bool terminated = true) {
    const size_t units = text.size() + (terminated ? 1 : 0);
    return std::string(reinterpret_cast<const char*>(text.c_str()), units * sizeof(wchar_t));
}

// Creates the key when missing and sets one value; a failed ASSERT returns only from this helper,
// while the calling case carries on.
void Write(HKEY root, const std::wstring& subkey, const wchar_t* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void WriteText(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& text) {
    Write(root, subkey, name, REG_SZ, WideBytes(text));
}

// Queries the size first, then the data into a buffer of that size; nullopt when the key or value
// is missing. A null name reads the key's default value.
std::optional<RegistryValue> Read(HKEY root, const std::wstring& subkey, const wchar_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    RegistryValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(&value.bytes[0]), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

// A REG_SZ's text without its terminator; empty when it is missing or not one.
std::wstring ReadText(HKEY root, const std::wstring& subkey, const wchar_t* name = nullptr) {
    std::optional<RegistryValue> value = Read(root, subkey, name);
    if (!value || value->type != REG_SZ) return std::wstring();
    // Bytes become UTF-16 units; trailing NULs, counted terminators included, are trimmed.
    std::wstring text(reinterpret_cast<const wchar_t*>(value->bytes.data()), value->bytes.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
}

bool KeyExists(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Both the program path and %1 are quoted, so paths with spaces stay one argument each.
std::wstring CommandFor(const std::wstring& program) { return L"\"" + program + L"\" \"%1\""; }

// A classes key of the test's own, emptied away with the object.
class ScratchClasses {
  public:
    // The process id in the name keeps parallel test processes apart; any leftover tree from an
    // earlier run is deleted before the key is created.
    ScratchClasses() {
        name_ = L"Software\\CorvantaTests\\Classes" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    // The handle is closed before the tree goes; RegDeleteKeyW on the shared parent succeeds only
    // once it has no subkeys, so another process's scratch key keeps it.
    ~ScratchClasses() {
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\CorvantaTests");
    }
    HKEY key() const { return key_; }

  private:
    std::wstring name_;
    HKEY key_ = nullptr;
};

const std::wstring kProgram = L"C:\\Program Files\\Corvanta\\corvanta.exe";
const std::wstring kMovedProgram = L"D:\\Moved Here\\corvanta.exe";

bool Associate(HKEY classes, const wchar_t* extension, const std::wstring& program = kProgram) {
    return SetExtensionAssociationIn(classes, extension, true, program);
}
bool Dissociate(HKEY classes, const wchar_t* extension) {
    return SetExtensionAssociationIn(classes, extension, false, kProgram);
}

// One scenario run against a fresh scratch classes key.
struct Case {
    const char* what;
    std::function<void(HKEY)> run;  // what others left, what we do, and what must hold
};

TEST(FileAssociations, WhatIsAssociatedAndWhatSurvivesUs) {
    // 280 'p' characters plus the prefix and file name make a path of more than 290 characters.
    const std::wstring longProgram = L"C:\\" + std::wstring(280, L'p') + L"\\corvanta.exe";
    ASSERT_GT(longProgram.size(), 290u);
    const Case cases[] = {
        {"the layout: three REG_SZ defaults, each with its terminator counted",
         [](HKEY classes) {
             EXPECT_TRUE(Associate(classes, L".mp3"));
             EXPECT_TRUE(IsExtensionAssociatedIn(classes, L".mp3"));
             // Three default values: the extension names the ProgID, the ProgID holds its display
             // name, and the command key holds the quoted open command.
             struct Expected {
                 std::wstring key, text;
             } expected[] = {{L".mp3", kProgId},
                             {kProgId, L"Corvanta Audio File"},
                             {kCommandKey, CommandFor(kProgram)}};
             for (const Expected& e : expected) {
                 std::optional<RegistryValue> value = Read(classes, e.key);
                 ASSERT_TRUE(value) << E2eToUtf8(e.key);
                 EXPECT_EQ(value->type, DWORD(REG_SZ)) << E2eToUtf8(e.key);
                 // Byte comparison, so the stored size must include the terminator.
                 EXPECT_EQ(value->bytes, WideBytes(e.text)) << E2eToUtf8(e.key);
             }
         }},
        {"a ProgID in lower case is not ours, and dissociation leaves it",
         [](HKEY classes) {
             WriteText(classes, L".mp3", nullptr, L"corvanta.audiofile");
             EXPECT_FALSE(IsExtensionAssociatedIn(classes, L".mp3"));
             // Dissociation reports success even though the key was left as it was.
             EXPECT_TRUE(Dissociate(classes, L".mp3"));
             EXPECT_EQ(ReadText(classes, L".mp3"), L"corvanta.audiofile");
         }},
        {"associating keeps the extension's other values and subkeys",
         [](HKEY classes) {
             WriteText(classes, L".mp3", nullptr, L"OtherPlayer.mp3");
             WriteText(classes, L".mp3", L"Content Type", L"audio/mpeg");
             WriteText(classes, L".mp3\\OpenWithProgids", L"OtherPlayer.mp3", L"");
             EXPECT_TRUE(Associate(classes, L".mp3"));
             EXPECT_TRUE(IsExtensionAssociatedIn(classes, L".mp3"));
             EXPECT_EQ(ReadText(classes, L".mp3", L"Content Type"), L"audio/mpeg");
             // The other player's OpenWithProgids entry is still there.
             EXPECT_TRUE(Read(classes, L".mp3\\OpenWithProgids", L"OtherPlayer.mp3"));
         }},
        {"dissociating .mp3 removes its key but keeps the ProgID that .wav uses",
         [](HKEY classes) {
             EXPECT_TRUE(Associate(classes, L".mp3"));
             EXPECT_TRUE(Associate(classes, L".wav"));
             // .mp3 and .wav share the ProgID, so removing .mp3 must not take the ProgID or its
             // command.
             EXPECT_TRUE(Dissociate(classes, L".mp3"));
             EXPECT_FALSE(IsExtensionAssociatedIn(classes, L".mp3"));
             EXPECT_FALSE(KeyExists(classes, L".mp3"));
             EXPECT_TRUE(IsExtensionAssociatedIn(classes, L".wav"));
             EXPECT_EQ(ReadText(classes, kCommandKey), CommandFor(kProgram));
         }},
        {"a moved program rewrites the command every extension uses",
         [](HKEY classes) {
             EXPECT_TRUE(Associate(classes, L".mp3"));
             // Associating another extension with a moved path rewrites the shared command, which
             // .mp3 then uses as well.
             EXPECT_TRUE(Associate(classes, L".wav", kMovedProgram));
             EXPECT_EQ(ReadText(classes, kCommandKey), CommandFor(kMovedProgram));
             EXPECT_TRUE(IsExtensionAssociatedIn(classes, L".mp3"));
         }},
        {"another program's ProgID written after ours survives dissociation",
         [](HKEY classes) {
             EXPECT_TRUE(Associate(classes, L".mp3"));
             // Another program takes .mp3 over after us; dissociation must see the default is no
             // longer ours and leave it.
             WriteText(classes, L".mp3", nullptr, L"OtherPlayer.mp3");
             EXPECT_TRUE(Dissociate(classes, L".mp3"));
             EXPECT_EQ(ReadText(classes, L".mp3"), L"OtherPlayer.mp3");
         }},
        {"a key with an OpenWithProgids subkey is dissociated and keeps the subkey",
         [](HKEY classes) {
             WriteText(classes, L".flac\\OpenWithProgids", L"OtherPlayer.flac", L"");
             EXPECT_TRUE(Associate(classes, L".flac"));
             EXPECT_TRUE(Dissociate(classes, L".flac"));
             EXPECT_FALSE(IsExtensionAssociatedIn(classes, L".flac"));
             // The .flac default value is gone, while the subkey written by another program stays.
             EXPECT_FALSE(Read(classes, L".flac"));
             EXPECT_TRUE(Read(classes, L".flac\\OpenWithProgids", L"OtherPlayer.flac"));
         }},
        {"only a REG_SZ counts: expandable, binary and unterminated values are not ours",
         [](HKEY classes) {
             Write(classes, L".ogg", nullptr, REG_EXPAND_SZ, WideBytes(kProgId));
             Write(classes, L".opus", nullptr, REG_BINARY, WideBytes(kProgId));
             // 512 bytes of text without a terminator, beginning with the ProgID.
             std::wstring unterminated = kProgId;
             unterminated.resize(256, L'x');
             Write(classes, L".aac", nullptr, REG_SZ, WideBytes(unterminated, false));
             for (const wchar_t* extension : {L".ogg", L".opus", L".aac"}) {
                 EXPECT_FALSE(IsExtensionAssociatedIn(classes, extension)) << E2eToUtf8(extension);
                 // Dissociation succeeds without touching these values.
                 EXPECT_TRUE(Dissociate(classes, extension));
                 EXPECT_TRUE(Read(classes, extension)) << "left alone: " << E2eToUtf8(extension);
             }
         }},
        {"a program path past 260 characters is whole in the command",
         [&](HKEY classes) {
             EXPECT_TRUE(Associate(classes, L".wv", longProgram));
             EXPECT_EQ(ReadText(classes, kCommandKey), CommandFor(longProgram));
         }},
        {"without a program path nothing is written",
         [](HKEY classes) {
             // An empty program path makes association fail before anything is written.
             EXPECT_FALSE(Associate(classes, L".mp3", L""));
             EXPECT_FALSE(KeyExists(classes, L".mp3"));
             EXPECT_FALSE(KeyExists(classes, kProgId));
         }},
        {"every row of the table associates and gives itself up again",
         [](HKEY classes) {
             for (const FileTypeAssociation& row : FileTypeTable) EXPECT_TRUE(Associate(classes, row.extension));
             for (const FileTypeAssociation& row : FileTypeTable)
                 EXPECT_TRUE(IsExtensionAssociatedIn(classes, row.extension)) << E2eToUtf8(row.extension);
             for (const FileTypeAssociation& row : FileTypeTable) EXPECT_TRUE(Dissociate(classes, row.extension));
             for (const FileTypeAssociation& row : FileTypeTable) {
                 EXPECT_FALSE(IsExtensionAssociatedIn(classes, row.extension)) << E2eToUtf8(row.extension);
                 EXPECT_FALSE(KeyExists(classes, row.extension)) << E2eToUtf8(row.extension);
             }
             // With every extension dissociated, the ProgID's command still holds the program
             // path.
             EXPECT_EQ(ReadText(classes, kCommandKey), CommandFor(kProgram));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scratch key per case, deleted when the iteration ends.
        ScratchClasses scratch;
        ASSERT_NE(scratch.key(), nullptr);
        c.run(scratch.key());
    }
}

// The machine's classes (what HKEY_CLASSES_ROOT merges in) are not the
// user's choice.
TEST(FileAssociations, ATypeAssociatedForAllUsersOnlyIsNotAssociated) {
    // The same relative path, looked up under HKEY_LOCAL_MACHINE for the machine's classes.
    const std::wstring userOgg = L"Software\\Classes\\.ogg";
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, userOgg)) << "the prefix's user has an .ogg key of its own";
    // The key's existence and its default value are recorded separately so the cleanup can restore
    // either.
    const bool machineHadOgg = KeyExists(HKEY_LOCAL_MACHINE, userOgg);
    const std::optional<RegistryValue> machineBefore = Read(HKEY_LOCAL_MACHINE, userOgg);
    WriteText(HKEY_LOCAL_MACHINE, userOgg, nullptr, kProgId);
    ASSERT_EQ(ReadText(HKEY_LOCAL_MACHINE, userOgg), kProgId);

    // The machine's entry names our ProgID, yet it must not count as associated.
    EXPECT_FALSE(IsExtensionAssociated(L".ogg"));

    // Restores the old default value, removes only the value when the key already existed without
    // one, or deletes the key this test created.
    if (machineBefore) {
        Write(HKEY_LOCAL_MACHINE, userOgg, nullptr, machineBefore->type, machineBefore->bytes);
    } else if (machineHadOgg) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, userOgg.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, nullptr);
            RegCloseKey(key);
        }
    } else {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, userOgg.c_str());
    }
}

// Undoes what a test of the real key wrote for one extension, however it ends.
class UserClassesGuard {
  public:
    // Records whether Software\Classes was created here, so the destructor knows whether to remove
    // it.
    explicit UserClassesGuard(const wchar_t* extension) : extension_(extension) {
        DWORD disposition = 0;
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes_,
                        &disposition);
        created_ = disposition == REG_CREATED_NEW_KEY;
    }
    ~UserClassesGuard() {
        if (!classes_) return;
        // Dissociates the extension, then deletes the ProgID's subtree and the ProgID key itself.
        SetExtensionAssociationIn(classes_, extension_, false, std::wstring());
        RegDeleteTreeW(classes_, kProgId);
        RegDeleteKeyW(classes_, kProgId);
        RegCloseKey(classes_);
        // A fresh prefix's user has no classes key until the test made one.
        if (created_) RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes");
    }
    HKEY key() const { return classes_; }

  private:
    const wchar_t* extension_;
    HKEY classes_ = nullptr;
    bool created_ = false;
};

// The precondition ensures the cleanup cannot remove a .m3u8 key the user had before the test.
TEST(FileAssociations, TheRoutinesWriteTheCurrentUsersClassesWithThisProgramsWholePath) {
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\.m3u8"));
    UserClassesGuard user(L".m3u8");
    ASSERT_NE(user.key(), nullptr);
    // The routines without a classes key argument write the current user's classes.
    EXPECT_TRUE(SetExtensionAssociation(L".m3u8", true));
    EXPECT_TRUE(IsExtensionAssociated(L".m3u8"));
    // The command names this running module's full path.
    EXPECT_EQ(ReadText(user.key(), kCommandKey), CommandFor(ModulePath(nullptr)));
    EXPECT_TRUE(SetExtensionAssociation(L".m3u8", false));
    EXPECT_FALSE(IsExtensionAssociated(L".m3u8"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\.m3u8"));
}

// A process started by the test, ended with the object when still running.
struct StartedProcess {
    PROCESS_INFORMATION info{};
    // A process still running is terminated with exit code 1 before the handles are closed.
    ~StartedProcess() {
        if (!info.hProcess) return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
};

// Wine's HKEY_CLASSES_ROOT does not take in the current user's classes, so
// its ShellExecuteEx cannot find a per-user association; the test does
// what the shell does with "open" itself: the extension names the ProgID,
// whose open command, with %1 replaced by the file, is started.
TEST(FileAssociations, AWavOpenedThroughItsAssociationStartsTheProgramWithIt) {
    // Both preconditions keep the guard's cleanup from deleting keys the prefix's user already
    // had.
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\.wav")) << "the prefix's user has a .wav key";
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kProgId));
    Player player;
    // Prepare readies the player's box, which holds the program and the song.
    ASSERT_TRUE(player.Prepare());
    const std::wstring song = player.box.Path(L"a song.wav");
    ASSERT_TRUE(player.box.WriteFile(L"a song.wav", E2eSilentWav(30)));

    UserClassesGuard user(L".wav");
    ASSERT_NE(user.key(), nullptr);
    // Associates .wav with the box's program rather than this test process.
    ASSERT_TRUE(SetExtensionAssociationIn(user.key(), L".wav", true, player.box.ProgramPath()));
    EXPECT_TRUE(IsExtensionAssociated(L".wav"));
    // Only the extension associated here counts.
    EXPECT_FALSE(IsExtensionAssociated(L".mp3"));

    // The extension's default value names the ProgID, as the shell would look it up.
    const std::wstring progId = ReadText(user.key(), L".wav");
    ASSERT_EQ(progId, kProgId);
    std::wstring command = ReadText(user.key(), progId + L"\\shell\\open\\command");
    const size_t argument = command.find(L"%1");
    ASSERT_NE(argument, std::wstring::npos) << E2eToUtf8(command);
    // %1 sits inside quotes in the command, so the space in "a song.wav" stays within one
    // argument.
    command.replace(argument, 2, song);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    StartedProcess app;
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &app.info))
        << E2eToUtf8(command);
    // Polls until the started process shows a top-level window of the program's class.
    ASSERT_TRUE(E2eWaitFor([&] {
        const std::vector<HWND> windows = E2eTopLevelWindows(app.info.dwProcessId, L"CorvantaWindow");
        player.window = windows.empty() ? nullptr : windows.front();
        return player.window != nullptr;
    })) << "no CorvantaWindow from " << E2eToUtf8(command);
    // The song opened through the association shows up as an entry.
    EXPECT_TRUE(player.WaitForEntries({song}));

    E2ePostClose(player.window);
    // The program must exit within the timeout after the close request; otherwise StartedProcess
    // terminates it.
    EXPECT_EQ(WaitForSingleObject(app.info.hProcess, kE2eTimeoutMs), WAIT_OBJECT_0);
}

}  // namespace
