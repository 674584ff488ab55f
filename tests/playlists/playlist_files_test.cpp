// Playlist files, folder scans and long paths on the real file system, in a
// sandbox folder of their own.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/files/long_path.h"
#include "playlists/playlists.h"
#include "tests/support/e2e.h"

namespace {

using Entries = std::vector<std::wstring>;

std::wstring Ansi(const std::string& bytes) {
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, wide, 64);
    return wide;
}

// A junction (mount point) at link to the folder target; false when this
// system cannot make one.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // The link must first exist as an empty directory for a mount point to be set on it; if that
    // fails, nothing has been made, so false is returned without cleanup.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // The substitute name is the NT form of the target with a trailing separator, while the print
    // name is the target as written; both are stored without terminators, and their lengths below
    // are in bytes.
    const std::wstring substitute = L"\\??\\" + target + L"\\";
    const USHORT substituteBytes = USHORT(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = USHORT(target.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER with its MountPointReparseBuffer, laid out by hand.
    std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2, 0);
    // The header and offset fields are 16-bit values written at fixed byte positions, so they are
    // copied into the byte vector rather than cast.
    auto put16 = [&buffer](size_t at, USHORT v) { memcpy(&buffer[at], &v, 2); };
    const DWORD tag = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
    memcpy(&buffer[0], &tag, 4);
    put16(4, USHORT(buffer.size() - 8));
    // Offsets are relative to the path buffer at byte 16. The substitute starts there, and the
    // print name starts just past the substitute's two-byte null, which the zero-filled vector
    // already supplies.
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, USHORT(substituteBytes + 2));
    put16(14, printBytes);
    memcpy(&buffer[16], substitute.data(), substituteBytes);
    memcpy(&buffer[16 + substituteBytes + 2], target.data(), printBytes);
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself rather than anything it points to.
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (handle != INVALID_HANDLE_VALUE) {
        DWORD returned = 0;
        made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                               &returned, nullptr);
        CloseHandle(handle);
    }
    // A successful call alone is not taken as proof; the reparse attribute must show too.
    // Otherwise the empty directory is removed so later scans see no stray folder.
    if (!made || !(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

// Each test gets a fresh sandbox. root is its folder and drive is its first two characters, such
// as "C:", which rooted playlist entries are expected to take.
class PlaylistFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(box.Ok());
        root = box.Dir();
        drive = root.substr(0, 2);
        ASSERT_EQ(root[1], L':') << "the sandbox is expected on a drive";
    }
    // The default content is one byte, so every touched file is non-empty; any folders in the
    // relative path are expected to be made by the sandbox.
    void Touch(const std::wstring& relative, const std::string& bytes = "x") {
        ASSERT_TRUE(box.WriteFile(relative, bytes)) << E2eToUtf8(relative);
    }
    std::wstring P(const std::wstring& relative) const { return box.Path(relative); }

    E2eSandbox box;
    std::wstring root;
    std::wstring drive;
};

}  // namespace

TEST_F(PlaylistFiles, M3uEntriesAreResolvedAgainstThePlaylist) {
    Touch(L"lists\\folder\\one.mp3");
    Touch(L"lists\\folder\\deeper\\two.ogg");
    Touch(L"lists\\folder\\notes.txt");
    ASSERT_TRUE(box.MakeFolder(L"lists\\empty"));
    // The expected list below shows the rules this body tests. The BOM and '#' lines are skipped,
    // and the tab and trailing space are trimmed. URLs and both UNC forms are kept as written,
    // while rooted paths take the playlist's drive. "folder" expands to its two media files but
    // not notes.txt, "empty" adds nothing, and "missing.mp3" and "C:" are resolved as names. A
    // non-UTF-8 byte is read through the ANSI code page.
    const std::string body =
        "\xEF\xBB\xBF#EXTM3U\r\n"
        "#EXTINF:10,Sub\r\n"
        "\tsub\\b.mp3 \r\n"
        "E:\\c.flac\r\n"
        "HTTP://Host/stream\r\n"
        "ftp://host/f.mp3\r\n"
        "\\\\server\\share\\u.mp3\r\n"
        "//server/share/v.mp3\r\n"
        "\\rooted\\r.mp3\r\n"
        "/rooted/s.mp3\r\n"
        "folder\r\n"
        "empty\r\n"
        "missing.mp3\r\n"
        "C:\r\n"
        "caf\xE9.mp3\r\n"
        "\xC3\xA9t\xC3\xA9.mp3\r\n";
    Touch(L"lists\\mix.m3u", body);
    const std::wstring folder = P(L"lists\\");
    const Entries expected = {
        folder + L"sub\\b.mp3",       L"E:\\c.flac",
        L"HTTP://Host/stream",        L"ftp://host/f.mp3",
        L"\\\\server\\share\\u.mp3",  L"//server/share/v.mp3",
        drive + L"\\rooted\\r.mp3",   drive + L"/rooted/s.mp3",
        folder + L"folder\\one.mp3",  folder + L"folder\\deeper\\two.ogg",
        folder + L"missing.mp3",      folder + L"C:",
        folder + Ansi("caf\xE9.mp3"), folder + L"\u00E9t\u00E9.mp3",
    };
    Entries got = ReadPlaylistFile(P(L"lists\\mix.m3u"));
    // A folder's files come in enumeration order; compare that stretch as a set.
    ASSERT_EQ(got.size(), expected.size());
    // Entries 8 and 9 are the two files of "folder", whose order depends on enumeration; swapping
    // them when they differ makes the comparison order-free for that pair alone.
    if (got[8] != expected[8]) std::swap(got[8], got[9]);
    EXPECT_EQ(got, expected);
    // .m3u8 and any other extension read alike.
    Touch(L"lists\\same.M3U8", body);
    Touch(L"lists\\same.txt", body);
    // Only counts are compared here; the point is that the extension does not choose a different
    // reader.
    EXPECT_EQ(ReadPlaylistFile(P(L"lists\\same.M3U8")).size(), expected.size());
    EXPECT_EQ(ReadPlaylistFile(P(L"lists\\same.txt")).size(), expected.size());
}

TEST_F(PlaylistFiles, RootedEntriesOfALongFormPlaylistTakeItsPlainDrive) {
    Touch(L"rooted.m3u", "\\music\\a.mp3\n");
    // The playlist path carries the "\\?\" prefix, yet the rooted entry gets the plain "C:"-style
    // drive, not the prefix.
    const std::wstring longForm = L"\\\\?\\" + P(L"rooted.m3u");
    EXPECT_EQ(ReadPlaylistFile(longForm), Entries{drive + L"\\music\\a.mp3"});
}

TEST_F(PlaylistFiles, RelativeEntriesOfALongFormPlaylistAreNormalised) {
    Touch(L"long\\sub\\a.mp3");
    Touch(L"long\\b.mp3");
    // The lines end in bare carriage returns, and the ".." and "." steps are collapsed, so the
    // results are ordinary paths that exist on disk.
    Touch(L"long\\list.m3u", "sub/../sub/a.mp3\r.\\b.mp3\r");
    const Entries got = ReadPlaylistFile(L"\\\\?\\" + P(L"long\\list.m3u"));
    EXPECT_EQ(got, (Entries{P(L"long\\sub\\a.mp3"), P(L"long\\b.mp3")}));
    // Each names its file as it stands.
    for (const std::wstring& entry : got)
        EXPECT_NE(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES) << entry;
}

TEST_F(PlaylistFiles, DeviceEntriesNeverBecomeEntries) {
    Touch(L"dev\\real.mp3");
    // Every line but the last names a device, an NT or device namespace path, or a reserved name,
    // including ones with an extension and one given as a full path; only real.mp3 survives.
    Touch(L"dev\\list.m3u", "\\\\.\\COM1\n\\\\?\\GLOBALROOT\\Device\\Null\n\\??\\C:\\x.mp3\nCON\ncom1.mp3\n" +
                                E2eToUtf8(P(L"dev\\nul.txt")) + "\n\\\\.\\pipe\\corvanta\nreal.mp3\n");
    Touch(L"dev\\list.pls", "[playlist]\nFile1=\\\\.\\PhysicalDrive0\nFile2=LPT1\nFile3=real.mp3\n");
    EXPECT_EQ(ReadPlaylistFile(P(L"dev\\list.m3u")), Entries{P(L"dev\\real.mp3")});
    EXPECT_EQ(ReadPlaylistFile(P(L"dev\\list.pls")), Entries{P(L"dev\\real.mp3")});
}

TEST_F(PlaylistFiles, PlsFiles) {
    Touch(L"pls\\dir\\in.mp3");
    // Key case is ignored. File4 is absent, so File5 is never read even though NumberOfEntries
    // says 4; "dir" expands to the one media file inside it.
    Touch(L"pls\\gaps.pls",
          "[playlist]\r\nNumberOfEntries=4\r\nFile1=a.mp3\r\nFILE2=E:\\b.mp3\r\nfile3=dir\r\n"
          "File5=e.mp3\r\n");
    EXPECT_EQ(ReadPlaylistFile(P(L"pls\\gaps.pls")), (Entries{P(L"pls\\a.mp3"), L"E:\\b.mp3", P(L"pls\\dir\\in.mp3")}));

    // UTF-8, with and without a byte-order mark: names outside the ANSI code
    // page come through whole.
    const std::string utf8Names =
        "[playlist]\nFile1=\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3\nFile2=\xE6\x97\xA5.flac\n";
    const Entries names = {P(L"pls\\\u041C\u0443\u0437\u044B\u043A\u0430.mp3"), P(L"pls\\\u65E5.flac")};
    Touch(L"pls\\utf8.pls", utf8Names);
    Touch(L"pls\\bom.PLS", "\xEF\xBB\xBF" + utf8Names);
    EXPECT_EQ(ReadPlaylistFile(P(L"pls\\utf8.pls")), names);
    EXPECT_EQ(ReadPlaylistFile(P(L"pls\\bom.PLS")), names);
    // An ANSI value between UTF-8 ones.
    Touch(L"pls\\mixed.pls", "[playlist]\nFile1=\xC3\xA9.mp3\nFile2=\xE9.mp3\nFile3=x.mp3\n");
    EXPECT_EQ(ReadPlaylistFile(P(L"pls\\mixed.pls")),
              (Entries{P(L"pls\\\u00E9.mp3"), P(L"pls\\") + Ansi("\xE9.mp3"), P(L"pls\\x.mp3")}));

    EXPECT_TRUE(ReadPlaylistFile(P(L"pls\\missing.pls")).empty());
    Touch(L"pls\\nofile1.pls", "[playlist]\nFile2=b.mp3\n");
    // Reading starts at File1, so a list lacking it yields nothing.
    EXPECT_TRUE(ReadPlaylistFile(P(L"pls\\nofile1.pls")).empty());
}

TEST_F(PlaylistFiles, BareNamesAreReadFromTheCurrentFolder) {
    Touch(L"bare.pls", "[playlist]\nFile1=rel\\a.mp3\n");
    Touch(L"bare.m3u", "rel\\b.mp3\n");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // A playlist named without a folder can only be opened from the current directory. The old
    // directory is restored before any expectation runs, so a failure does not leave it changed.
    ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));
    // Relative entries of a playlist without a folder stay as written.
    const Entries pls = ReadPlaylistFile(L"bare.pls");
    const Entries m3u = ReadPlaylistFile(L"bare.m3u");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(pls, Entries{L"rel\\a.mp3"});
    EXPECT_EQ(m3u, Entries{L"rel\\b.mp3"});
    // Without a dot nothing is opened.
    EXPECT_TRUE(ReadPlaylistFile(P(L"bare")).empty());
    EXPECT_TRUE(ReadPlaylistFile(P(L"nothing.m3u")).empty());
}

TEST_F(PlaylistFiles, ScanGoesThirtyTwoLevelsDown) {
    std::wstring level;
    // Each level holds t<depth>.mp3 and a skip.txt, and levels go to depth 40. With a limit of 32
    // levels below root, t0 to t32 are found (33 files), plus A.MP3, for 34; b.alac and the .txt
    // files are not picked up.
    for (int depth = 0; depth <= 40; ++depth) {
        Touch(level + L"t" + std::to_wstring(depth) + L".mp3");
        Touch(level + L"skip.txt");
        level += L"d\\";
    }
    Touch(L"A.MP3");
    Touch(L"b.alac");
    Entries found;
    ScanFolderRecursive(root, found, 0);
    ASSERT_EQ(found.size(), 34u);  // levels 0 to 32, and A.MP3
    std::wstring deepest = root;
    for (int depth = 0; depth < 32; ++depth) deepest += L"\\d";
    EXPECT_NE(std::find(found.begin(), found.end(), deepest + L"\\t32.mp3"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), root + L"\\A.MP3"), found.end());
    for (const std::wstring& path : found) EXPECT_EQ(path.find(L"t33"), std::wstring::npos) << E2eToUtf8(path);

    // Appends only; a missing folder adds nothing.
    ScanFolderRecursive(P(L"missing"), found, 0);
    EXPECT_EQ(found.size(), 34u);
    // A folder given with its separator gets no second one.
    Touch(L"sep\\one.mp3");
    Entries withSeparator;
    ScanFolderRecursive(P(L"sep\\"), withSeparator, 0);
    EXPECT_EQ(withSeparator, Entries{P(L"sep\\one.mp3")});
}

TEST_F(PlaylistFiles, LinksAreSkippedByTheScanAndListedByTheFolderExpansion) {
    Touch(L"music\\a.mp3");
    Touch(L"music\\sub\\b.mp3");
    const std::wstring fileLink = P(L"music\\link.mp3");
    const std::wstring junction = P(L"music\\sub\\up");
    // The flag's value is written out, so it does not depend on the SDK headers defining the name.
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkW(fileLink.c_str(), P(L"music\\a.mp3").c_str(), unprivileged);
    // Some Wine versions report success without making a link: what counts
    // is whether it is there.
    const bool haveFileLink = GetFileAttributesW(fileLink.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool haveJunction = MakeJunction(junction, P(L"music"));
    if (!haveFileLink && !haveJunction) GTEST_SKIP() << "this Wine makes neither symbolic links nor junctions";

    Entries scanned;
    ScanFolderRecursive(P(L"music"), scanned, 0);
    std::sort(scanned.begin(), scanned.end());
    // Neither the file link nor the junction, which points back up to music and would loop, is
    // followed by the scan.
    EXPECT_EQ(scanned, (Entries{P(L"music\\a.mp3"), P(L"music\\sub\\b.mp3")}));

    if (haveFileLink) {
        Entries expanded;
        ExpandFileToFolder(P(L"music\\a.mp3"), expanded);
        std::sort(expanded.begin(), expanded.end());
        EXPECT_EQ(expanded, (Entries{P(L"music\\a.mp3"), fileLink}));
    }
    // Removing a junction removes only the link, leaving music and its files in place.
    if (haveJunction) RemoveDirectoryW(junction.c_str());
}

TEST_F(PlaylistFiles, ExpandFileToFolder) {
    Touch(L"m\\a.mp3");
    Touch(L"m\\B.MP3");
    Touch(L"m\\c.flac");
    Touch(L"m\\x.alac");
    Touch(L"m\\sub\\deep.mp3");
    Touch(L"quiet\\readme.txt");
    Entries list = {L"old"};
    // Forward slashes: entries are the folder as written and each name.
    std::wstring slashed = P(L"m");
    for (wchar_t& c : slashed)
        if (c == L'\\') c = L'/';
    // The requested name differs in case from B.MP3 on disk; the match ignores case. The list is
    // replaced by the folder's three media files, not sub's files, x.alac or "old". The returned
    // index points at the matched file, spelled as on disk, and each entry keeps the forward-slash
    // folder.
    int position = ExpandFileToFolder(slashed + L"/b.mp3", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[position], slashed + L"/B.MP3");
    for (const std::wstring& entry : list) EXPECT_EQ(entry.compare(0, slashed.size() + 1, slashed + L"/"), 0);

    // A file of a type the expansion does not list returns index 0, and the list size stays 3.
    EXPECT_EQ(ExpandFileToFolder(P(L"m\\x.alac"), list), 0);
    EXPECT_EQ(list.size(), 3u);
    // A folder with no media files leaves the list empty.
    EXPECT_EQ(ExpandFileToFolder(P(L"quiet\\readme.txt"), list), 0);
    EXPECT_TRUE(list.empty());
    // A bare name, or a name in a folder that does not exist, becomes the only entry.
    EXPECT_EQ(ExpandFileToFolder(L"bare.mp3", list), 0);
    EXPECT_EQ(list, Entries{L"bare.mp3"});
    EXPECT_EQ(ExpandFileToFolder(P(L"nowhere\\z.mp3"), list), 0);
    EXPECT_EQ(list, Entries{P(L"nowhere\\z.mp3")});
}

TEST_F(PlaylistFiles, FilesUnderLongPathsAreListedAndPlay) {
    std::wstring folder = root;
    while (folder.size() < 320) folder += L"\\a-folder-name-of-some-length";
    // Made through the long form, as a user's file manager would.
    std::wstring made = root;
    // Each level is created in turn through LongPathForm, since plain calls cannot reach past
    // MAX_PATH; a level that already exists simply fails.
    for (size_t at = root.size() + 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == L'\\') {
            made = folder.substr(0, at);
            CreateDirectoryW(LongPathForm(made).c_str(), nullptr);
        }
    }
    const std::wstring file = folder + L"\\long.wav";
    const std::string wav = E2eSilentWav(0.1);
    HANDLE handle = CreateFileW(LongPathForm(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, wav.data(), DWORD(wav.size()), &written, nullptr);
    CloseHandle(handle);
    ASSERT_EQ(written, wav.size());

    Entries scanned;
    ScanFolderRecursive(root, scanned, 0);
    EXPECT_EQ(scanned, Entries{file});
    Touch(L"long.m3u", E2eToUtf8(folder.substr(root.size() + 1)) + "\n");
    EXPECT_EQ(ReadPlaylistFile(P(L"long.m3u")), Entries{file});
    // A folder entry whose files lie deep below it.
    Touch(L"folder.m3u", "a-folder-name-of-some-length\n");
    EXPECT_EQ(ReadPlaylistFile(P(L"folder.m3u")), Entries{file});
    Entries expanded;
    EXPECT_EQ(ExpandFileToFolder(file, expanded), 0);
    EXPECT_EQ(expanded, Entries{file});

    // BASS_UNICODE makes the wide path be taken as UTF-16; the read of decoded data shows that the
    // stream actually plays.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
    EXPECT_NE(stream, 0u) << "error " << BASS_ErrorGetCode();
    char samples[1024];
    EXPECT_GT(int(BASS_ChannelGetData(stream, samples, sizeof samples)), 0);
    BASS_StreamFree(stream);
    BASS_Free();
    // The sandbox's plain removal cannot reach this deep.
    DeleteFileW(LongPathForm(file).c_str());
    // Directories are removed deepest first, cutting one segment per step until the path is back
    // at root.
    for (std::wstring at = folder; at.size() > root.size(); at = at.substr(0, at.rfind(L'\\')))
        RemoveDirectoryW(LongPathForm(at).c_str());
}
