// Open URL (Ctrl+U), Jump to Time (J) and the information viewer (Shift
// with a digit) in the real program: the dialogs are filled and confirmed
// as a user would, and what they did is read back through the playlist
// query, the elapsed readout, a local server and the viewer's own field.
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/playback/local_server.h"

namespace {

using Entries = std::vector<std::wstring>;

// Runs a dialog with its command and gives its field: the dialog is there
// once the field is.
HWND OpenDialog(Player& player, WORD command, const wchar_t* caption, int field, HWND* dialog) {
    if (!E2ePostCommand(player.window, command)) return nullptr;
    *dialog = WaitForDialog(player.app.Id(), caption);
    return *dialog != nullptr ? GetDlgItem(*dialog, field) : nullptr;
}

// Types text into the field of the dialog and presses a button.
void Confirm(HWND dialog, HWND field, const std::wstring& text, int button = IDOK) {
    ASSERT_TRUE(E2eSend(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
    ASSERT_TRUE(E2ePressButton(dialog, button));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
}

// The selection of an edit control: the whole text when it runs 0 to length.
bool AllSelected(HWND field) {
    LRESULT selection = SendMessageW(field, EM_GETSEL, 0, 0);
    return LOWORD(selection) == 0 && HIWORD(selection) == static_cast<WORD>(E2eWindowText(field).size());
}

// The jump texts and where each leaves the position, as the elapsed
// readout tells it. Texts that name no time, or a negative one, leave the
// position where it was (the baseline 0:42).
struct JumpCase {
    const wchar_t* text;
    const char* elapsed;
};

const JumpCase kJumps[] = {
    {L"1:30", "1:30"},   {L"1:02:03", "1:02:03"}, {L"90", "1:30"}, {L"2.5", "0:02"},
    {L"1:75", "2:15"},   {L"5:", "0:05"},  // the second number is missing: a plain number
    {L"1 : 30", "0:01"},                   // no blank may stand before a colon
    {L"1: 30", "1:30"},    {L" 1:30", "1:30"},  // blanks before a number are skipped
    {L"-3", "0:42"},     {L"abc", "0:42"},        {L"", "0:42"},   {L"0:-30", "0:42"},
};

}  // namespace

TEST(JumpToTimeE2e, EveryPatternSeeksOrLeavesThePosition) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"hour.flac"}));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());

    // Nothing plays: the field shows 0:00, all of it selected.
    HWND dialog = nullptr;
    HWND field = OpenDialog(player, CMD_JUMP_TO_TIME, L"Jump to Time", IDC_JUMP_TIME, &dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(E2eWindowText(field), L"0:00");
    EXPECT_TRUE(AllSelected(field));
    Confirm(dialog, field, L"1:00");
    EXPECT_TRUE(player.Entries().empty());

    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(L"hour.flac")));
    ASSERT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));
    ASSERT_TRUE(player.Do(CMD_PAUSE));

    for (const JumpCase& c : kJumps) {
        SCOPED_TRACE(E2eToUtf8(c.text));
        field = OpenDialog(player, CMD_JUMP_TO_TIME, L"Jump to Time", IDC_JUMP_TIME, &dialog);
        ASSERT_NE(field, nullptr);
        Confirm(dialog, field, L"0:42");
        ASSERT_EQ(player.Elapsed(), "0:42");

        // The field shows where the track is.
        field = OpenDialog(player, CMD_JUMP_TO_TIME, L"Jump to Time", IDC_JUMP_TIME, &dialog);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(E2eWindowText(field), L"0:42");
        Confirm(dialog, field, c.text);
        EXPECT_EQ(player.Elapsed(), c.elapsed);
    }

    // Cancel leaves the position, whatever the field holds.
    field = OpenDialog(player, CMD_JUMP_TO_TIME, L"Jump to Time", IDC_JUMP_TIME, &dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(E2eWindowText(field), L"0:42");
    Confirm(dialog, field, L"3:00", IDCANCEL);
    EXPECT_EQ(player.Elapsed(), "0:42");

    // 1193047 hours do not wrap to 31:44 in 32 bits: the jump goes past the
    // end and stops at it.
    field = OpenDialog(player, CMD_JUMP_TO_TIME, L"Jump to Time", IDC_JUMP_TIME, &dialog);
    ASSERT_NE(field, nullptr);
    Confirm(dialog, field, L"1193047:0:0");
    std::string total = player.Ask(CMD_SPEAK_TOTAL);
    ASSERT_GE(ClockSeconds(total), 3799);
    EXPECT_GE(ClockSeconds(player.Elapsed()), ClockSeconds(total) - 1);
    EXPECT_EQ(player.Close(), 0);
}

namespace {

// Answers every request with a WAV file.
struct WavServer {
    std::string body;
    LocalServer server{[this](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body);
    }};
    explicit WavServer(std::string wav) : body(std::move(wav)) {}
};

}  // namespace

TEST(OpenUrlE2e, AClipboardAddressIsOfferedAndTheEntryPlaysAlone) {
    ClipboardLease clipboard;
    ASSERT_TRUE(clipboard.Held());
    WavServer station(E2eSilentWav(30));
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav"}));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    const Entries before{player.Path(L"t1.wav")};
    ASSERT_EQ(player.Entries(), before);

    // Addresses of another scheme are not offered; Cancel and an empty
    // field change nothing.
    ASSERT_TRUE(PutTextOnClipboard(L"ftp://127.0.0.1/song.mp3"));
    HWND dialog = nullptr;
    HWND field = OpenDialog(player, CMD_OPEN_URL, L"Open URL", IDC_OPEN_URL_ADDRESS, &dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(E2eWindowText(field), L"");
    Confirm(dialog, field, player.Path(L"t2.wav"), IDCANCEL);
    EXPECT_EQ(player.Entries(), before);
    field = OpenDialog(player, CMD_OPEN_URL, L"Open URL", IDC_OPEN_URL_ADDRESS, &dialog);
    ASSERT_NE(field, nullptr);
    Confirm(dialog, field, L"");
    EXPECT_EQ(player.Entries(), before);

    // The scheme in capitals is offered, all of it selected.
    const std::wstring secure = L"HTTPS://127.0.0.1:" + std::to_wstring(station.server.Port()) + L"/secure";
    ASSERT_TRUE(PutTextOnClipboard(secure));
    field = OpenDialog(player, CMD_OPEN_URL, L"Open URL", IDC_OPEN_URL_ADDRESS, &dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(E2eWindowText(field), secure);
    EXPECT_TRUE(AllSelected(field));
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Entries(), before);

    // A text of several lines offers its first; confirmed, the address is
    // the only entry and the stream is asked for.
    const std::wstring url = E2eFromUtf8(station.server.Url("/station.wav"));
    ASSERT_TRUE(PutTextOnClipboard(url + L"\r\nsecond line"));
    field = OpenDialog(player, CMD_OPEN_URL, L"Open URL", IDC_OPEN_URL_ADDRESS, &dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(E2eWindowText(field), url);
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Entries(), Entries{url});
    EXPECT_TRUE(E2eWaitFor([&] { return !station.server.Requests().empty(); }));
    EXPECT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));
    EXPECT_EQ(RequestPath(station.server.Requests().front()), "/station.wav");

    // A typed local path plays that file, as the only entry.
    field = OpenDialog(player, CMD_OPEN_URL, L"Open URL", IDC_OPEN_URL_ADDRESS, &dialog);
    ASSERT_NE(field, nullptr);
    Confirm(dialog, field, player.Path(L"t2.wav"));
    EXPECT_EQ(player.Entries(), Entries{player.Path(L"t2.wav")});
    EXPECT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));
    EXPECT_EQ(player.Location(), "Filename: t2.wav");
    EXPECT_TRUE(E2eMessageBoxes(player.app.Id()).empty());
    EXPECT_EQ(player.Close(), 0);
}

namespace {

// Runs the viewer with a Shift+digit command and gives its caption, its
// text and its edit control.
struct Viewer {
    HWND dialog = nullptr;
    HWND field = nullptr;
    bool Open(Player& player, WORD command, const wchar_t* caption) {
        field = OpenDialog(player, command, caption, IDC_TAG_TEXT, &dialog);
        return field != nullptr;
    }
};

}  // namespace

TEST(TagViewerE2e, ShowsEveryLineReadOnlyAndAllSelected) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"two-line-comment.mp3"}));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());

    Viewer viewer;
    ASSERT_TRUE(viewer.Open(player, CMD_SHOW_TITLE, L"Title"));
    EXPECT_EQ(E2eWindowText(viewer.field), L"Nothing playing");
    // Escape in the field closes the viewer.
    ASSERT_TRUE(E2ePost(viewer.field, WM_KEYDOWN, VK_ESCAPE, 0));
    ASSERT_TRUE(E2eWaitForWindowGone(viewer.dialog));

    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(L"two-line-comment.mp3")));
    ASSERT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));

    ASSERT_TRUE(viewer.Open(player, CMD_SHOW_COMMENT, L"Comment"));
    EXPECT_EQ(E2eWindowText(viewer.field), L"First line\r\nSecond line");
    EXPECT_EQ(SendMessageW(viewer.field, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_NE(GetWindowLongW(viewer.field, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_TRUE(AllSelected(viewer.field));
    // Enter closes it too.
    ASSERT_TRUE(E2ePost(viewer.field, WM_KEYDOWN, VK_RETURN, 0));
    ASSERT_TRUE(E2eWaitForWindowGone(viewer.dialog));

    // The caption and text of each key.
    struct Field {
        WORD command;
        const wchar_t* caption;
        const wchar_t* text;  // null: whatever the stream information says
    };
    const Field fields[] = {
        {CMD_SHOW_TITLE, L"Title", L"Two Lines"},
        {CMD_SHOW_ARTIST, L"Artist", L"No artist"},
        {CMD_SHOW_ALBUM, L"Album", L"No album"},
        {CMD_SHOW_YEAR, L"Year", L"No year"},
        {CMD_SHOW_TRACK, L"Track", L"No track"},
        {CMD_SHOW_GENRE, L"Genre", L"No genre"},
        {CMD_SHOW_BITRATE, L"Bitrate", nullptr},
        {CMD_SHOW_DURATION, L"Duration", L"0:05"},
        {CMD_SHOW_FILENAME, L"Filename", L"two-line-comment.mp3"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(E2eToUtf8(f.caption));
        ASSERT_TRUE(viewer.Open(player, f.command, f.caption));
        if (f.text != nullptr) {
            EXPECT_EQ(E2eWindowText(viewer.field), f.text);
        } else {
            EXPECT_NE(E2eWindowText(viewer.field).find(L" Hz, Stereo"), std::wstring::npos);
        }
        ASSERT_TRUE(E2ePost(viewer.dialog, WM_COMMAND, IDCANCEL, 0));
        ASSERT_TRUE(E2eWaitForWindowGone(viewer.dialog));
    }
    EXPECT_EQ(player.Close(), 0);
}
