// The scheduler as the user meets it: the real program under Wine, its
// Scheduler dialogs driven by their keys and buttons, and scheduled events
// prepared in Corvanta.db a second before the real clock, fired by posting
// the scheduler's timer messages rather than waiting for them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "core/commands.h"
#include "storage/scheduler_ids.h"
#include "tests/deps/decode.h"
#include "tests/deps/signal.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/storage/e2e_database.h"

namespace {

// Seconds of the real clock, on the same scale as the stored scheduledTime values.
long long Now() { return static_cast<long long>(_time64(nullptr)); }

// Fields not set here keep StoredEvent's defaults. In the list shown by the scheduler, action 0
// appears as Play and action 1 as Record.
StoredEvent Event(const wchar_t* name, int action, const std::wstring& path, long long time, bool enabled = true) {
    StoredEvent event;
    event.name = name;
    event.action = action;
    event.sourcePath = path;
    event.scheduledTime = time;
    event.enabled = enabled;
    return event;
}

// A missing name records a non-fatal failure and returns a default event, so the test goes on
// running.
StoredEvent Find(const std::vector<StoredEvent>& events, const std::wstring& name) {
    for (const StoredEvent& event : events)
        if (event.name == name) return event;
    ADD_FAILURE() << "no event " << E2eToUtf8(name);
    return StoredEvent();
}

// Posts the timer message the scheduler would get from its timer, so the tick runs at once instead
// of at the timer's next interval.
bool Tick(Player& player, UINT timer) { return E2ePost(player.window, WM_TIMER, timer, 0); }

// Loud tests only the left channel; Silent needs both channels below kSilentPeak.
bool Loud(const MixedPeaks& p) { return p.left > 0.1f; }
bool Silent(const MixedPeaks& p) { return p.left < kSilentPeak && p.right < kSilentPeak; }

LRESULT ListSelectionOf(HWND dialog) {
    // Starts at -2 so that a failed send stays distinct from LB_ERR, which is -1.
    LRESULT selection = -2;
    E2eSend(GetDlgItem(dialog, IDC_SCHEDULE_LIST), LB_GETCURSEL, 0, 0, &selection);
    return selection;
}

// rfind with a start position of 0 can match only at the beginning of the text.
bool StartsWith(const std::wstring& text, const std::wstring& start) { return text.rfind(start, 0) == 0; }

TEST(SchedulerE2e, TheListTogglesAndRemovesEventsAndTheAddDialogAddsOne) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}));
    const std::wstring t1 = player.Path(L"t1.wav");
    // A week ahead, so none of these events falls due while the test runs.
    const long long later = Now() + 7 * 86400;
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        // The events are stored out of time order, so the list's ordering is checked and not just
        // the order of insertion.
        db.AddEvent(Event(L"Late", 0, t1, later + 7200));
        db.AddEvent(Event(L"Early", 0, t1, later));
        db.AddEvent(Event(L"Middle", 1, t1, later + 3600));
    }
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_TRUE(E2ePostCommand(player.window, CMD_SCHEDULE));
    HWND dialog = WaitForDialog(player.app.Id(), L"Scheduler");
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    // The list's label is the window just before it, and the label carries the list's mnemonic and
    // its key hints.
    EXPECT_EQ(E2eWindowText(GetWindow(list, GW_HWNDPREV)),
              L"Scheduled &events (Enter = toggle, Delete = remove, Escape = close):");

    // In time order, the first selected.
    std::vector<std::wstring> lines = ListLines(list);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(StartsWith(lines[0], L"[On] Early - Play @ ")) << E2eToUtf8(lines[0]);
    EXPECT_TRUE(StartsWith(lines[1], L"[On] Middle - Record @ ")) << E2eToUtf8(lines[1]);
    EXPECT_TRUE(StartsWith(lines[2], L"[On] Late - Play @ ")) << E2eToUtf8(lines[2]);
    EXPECT_EQ(ListSelectionOf(dialog), 0);

    // Enter switches the selected event off; the line stays selected.
    size_t mark = player.Mark();
    ASSERT_TRUE(PostKey(list, VK_RETURN));
    // The spoken confirmation is the sign that the key has been handled, since the key was posted
    // and not sent.
    ASSERT_TRUE(player.WaitSpoken(mark, "Disabled"));
    lines = ListLines(list);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(StartsWith(lines[0], L"[Off] Early - ")) << E2eToUtf8(lines[0]);
    EXPECT_EQ(ListSelectionOf(dialog), 0);

    // A double click switches it on again.
    mark = player.Mark();
    // A double click is sent as the LBN_DBLCLK notification the list would send its dialog.
    ASSERT_TRUE(E2ePost(dialog, WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list)));
    ASSERT_TRUE(player.WaitSpoken(mark, "Enabled"));
    EXPECT_TRUE(StartsWith(ListLines(list)[0], L"[On] Early - "));
    // Early is switched off again, and the database check further down expects it stored as
    // disabled.
    ASSERT_TRUE(PostKey(list, VK_RETURN));
    ASSERT_TRUE(player.WaitSpoken(mark, "Disabled"));

    // The list and the buttons follow the dialog's size, in its own dialog
    // units: the label stays above the list, equal margins either side.
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    auto placeOf = [&](int id) {
        RECT place{};
        GetWindowRect(GetDlgItem(dialog, id), &place);
        // Maps both corners from screen coordinates to the dialog's client coordinates; a RECT is
        // laid out as two POINTs.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT box = placeOf(IDC_SCHEDULE_LIST), label = placeOf(IDC_SCHEDULE_LIST_LABEL);
    const RECT addPlace = placeOf(IDC_SCHEDULE_ADD), closePlace = placeOf(IDCANCEL);
    EXPECT_EQ(box.left, label.left);
    EXPECT_GE(box.top, label.bottom);
    // Each place is rounded to pixels on its own.
    EXPECT_NEAR(client.right - box.right, box.left, 1);
    EXPECT_NEAR(client.right - closePlace.right, box.left, 1);
    EXPECT_EQ(addPlace.left, box.left);
    EXPECT_LE(closePlace.bottom, client.bottom);
    // The list keeps to whole lines within its height, above the buttons.
    LRESULT line = 0;
    ASSERT_TRUE(E2eSend(list, LB_GETITEMHEIGHT, 0, 0, &line));
    EXPECT_LE(box.bottom, addPlace.top);
    // The list's bottom lies above the Add button, but no further above than half a button height
    // plus one line height.
    EXPECT_GT(box.bottom, addPlace.top - (addPlace.bottom - addPlace.top) / 2 - line);

    // At its smallest every control lies inside the dialog, none covers
    // another, and the buttons keep their size.
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    GetClientRect(dialog, &client);
    // The order matters: places is indexed in this order by the checks after the loop.
    const int controls[] = {IDC_SCHEDULE_LIST_LABEL, IDC_SCHEDULE_LIST, IDC_SCHEDULE_ADD, IDCANCEL};
    std::vector<RECT> places;
    for (int id : controls) {
        const RECT place = placeOf(id);
        EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right && place.bottom <= client.bottom)
            << id << " outside the dialog";
        // Each new place is compared only with those already collected, so each pair is tested
        // once.
        for (size_t other = 0; other < places.size(); ++other) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &place, &places[other])) << id << " covers " << controls[other];
        }
        places.push_back(place);
    }
    EXPECT_LT(places[0].bottom, places[1].top) << "the label is not above its list";
    // The button sizes are compared with those measured at 700x500.
    EXPECT_EQ(places[2].right - places[2].left, addPlace.right - addPlace.left);
    EXPECT_EQ(places[3].bottom - places[3].top, closePlace.bottom - closePlace.top);

    // Delete on the last line selects the new last.
    ASSERT_TRUE(E2eSend(list, LB_SETCURSEL, 2, 0));
    mark = player.Mark();
    ASSERT_TRUE(PostKey(list, VK_DELETE));
    ASSERT_TRUE(player.WaitSpoken(mark, "Schedule removed"));
    EXPECT_EQ(ListLines(list).size(), 2u);
    // Late is gone; two lines remain, and index 1 is the new last.
    EXPECT_EQ(ListSelectionOf(dialog), 1);

    // Add, with only a name typed: the current entry is the file.
    ASSERT_TRUE(E2ePressButton(dialog, IDC_SCHEDULE_ADD));
    HWND add = WaitForDialog(player.app.Id(), L"Add Scheduled Event");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(E2eSend(GetDlgItem(add, IDC_SCHEDULE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Added")));
    // Browse opens over an address typed in (Windows refuses an address as
    // the dialog's starting name; Wine takes it, so this run cannot tell)
    // and puts the chosen file's path into the field.
    HWND file = GetDlgItem(add, IDC_SCHEDULE_FILE);
    ASSERT_TRUE(E2eSend(file, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"http://127.0.0.1:1/stream")));
    ASSERT_TRUE(E2ePressButton(add, IDC_SCHEDULE_BROWSE));
    HWND browse = WaitForDialog(player.app.Id(), L"Select Audio File");
    ASSERT_NE(browse, nullptr);
    // Choosing t1 in the open dialog closes it and should fill the file field with t1's path.
    ASSERT_TRUE(TypeIntoOpenDialog(browse, t1));
    ASSERT_TRUE(E2eWaitForWindowGone(browse));
    ASSERT_TRUE(E2eWaitForWindowText(file, t1)) << E2eToUtf8(E2eWindowText(file));
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(add, IDOK));
    ASSERT_TRUE(player.WaitSpoken(mark, "Schedule added"));
    ASSERT_TRUE(E2eWaitForWindowGone(add));
    // The list is refilled after the add: Early and Middle plus the new event.
    EXPECT_EQ(ListLines(list).size(), 3u);
    {
        // The database is opened beside the running program, to read what the dialogs stored.
        Db db(player.Path(L"Corvanta.db"));
        const StoredEvent added = Find(db.Events(), L"Added");
        EXPECT_EQ(added.sourcePath, t1);
        EXPECT_TRUE(added.enabled);
        EXPECT_EQ(Find(db.Events(), L"Early").enabled, false);
        EXPECT_EQ(db.Count("scheduled_events"), 3);
    }

    // Escape closes each dialog.
    ASSERT_TRUE(E2ePressButton(dialog, IDC_SCHEDULE_ADD));
    add = WaitForDialog(player.app.Id(), L"Add Scheduled Event");
    ASSERT_NE(add, nullptr);
    // Escape in the name field closes the Add dialog without storing anything; the count at the
    // end stays 3.
    ASSERT_TRUE(PostKey(GetDlgItem(add, IDC_SCHEDULE_NAME), VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(add));
    ASSERT_TRUE(PostKey(list, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    // Close returns the program's exit code, which is expected to be 0.
    EXPECT_EQ(player.Close(), 0);
    Db db(player.Path(L"Corvanta.db"));
    EXPECT_EQ(db.Count("scheduled_events"), 3);
}

TEST(ScheduledEventsE2e, ADueEventPlaysItsFileAloneAndTheOthersAreLeft) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav"}));
    const std::wstring t1 = player.Path(L"t1.wav"), t2 = player.Path(L"t2.wav"), t3 = player.Path(L"t3.wav");
    const long long now = Now();
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        // News is due a second ago, Off is due but disabled, and Later is an hour ahead.
        db.AddEvent(Event(L"News", 0, t2, now - 1));
        db.AddEvent(Event(L"Off", 0, t3, now - 1, false));
        db.AddEvent(Event(L"Later", 0, t3, now + 3600));
    }
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    size_t mark = player.Mark();
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    ASSERT_TRUE(player.WaitSpoken(mark, "Scheduled event: News"));
    ASSERT_TRUE(player.WaitForEntries({t2}));
    // The sync points are the announcement and News's file becoming the playlist entry; then the
    // test listens for its tone.
    EXPECT_TRUE(player.Hears("the event's tone", Loud));
    {
        Db db(player.Path(L"Corvanta.db"));
        const std::vector<StoredEvent> events = db.Events();
        const StoredEvent news = Find(events, L"News");
        // A once-only event is disabled after it runs, gets a lastRun of at least the test's
        // start, and keeps its scheduledTime.
        EXPECT_FALSE(news.enabled);
        EXPECT_GE(news.lastRun, now);
        EXPECT_EQ(news.scheduledTime, now - 1);
        const StoredEvent off = Find(events, L"Off");
        EXPECT_FALSE(off.enabled);
        // A disabled event is not run even when due, so its lastRun stays 0.
        EXPECT_EQ(off.lastRun, 0);
        const StoredEvent future = Find(events, L"Later");
        EXPECT_TRUE(future.enabled);
        EXPECT_EQ(future.lastRun, 0);
        EXPECT_EQ(future.scheduledTime, now + 3600);

        // Two due in one tick: they run in time order, the second is what
        // plays and what is heard.
        db.AddEvent(Event(L"Second", 0, t3, Now() - 1));
        // First is added after Second but is due a second earlier, so the order of insertion
        // differs from time order.
        db.AddEvent(Event(L"First", 0, t1, Now() - 2));
    }
    mark = player.Mark();
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    ASSERT_TRUE(player.WaitSpoken(mark, "Scheduled event: Second"));
    ASSERT_TRUE(player.WaitForEntries({t3}));
    // t3 is what plays, so Second's start replaced First's.
    EXPECT_EQ(player.Location(), "Filename: t3.wav");
    EXPECT_EQ(player.Close(), 0);
}

// The one file of a folder; empty when it holds none or more.
std::wstring OnlyFileIn(const std::wstring& folder) {
    const std::vector<std::wstring> names = E2eFilesIn(folder);
    // The names come back without the folder, so the folder and a backslash are put in front.
    return names.size() == 1 ? folder + L"\\" + names[0] : std::wstring();
}

TEST(ScheduledEventsE2e, ARecordEventRecordsUnheardAndItsEndStopsOnlyTheRecording) {
    Player player;
    // The settings text points recording output at the rec folder inside the player's folder.
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, "[Recording]\r\nPath=" + E2eToUtf8(player.Path(L"rec")) +
                                                "\r\nFormat=0\r\n"));
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        StoredEvent record = Event(L"Taping", 1, player.Path(L"t1.wav"), Now() - 1);
        // duration and stopAction are the length and the stop choice the scheduled end will act
        // on.
        record.duration = 1;
        record.stopAction = 2;
        db.AddEvent(record);
    }
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    size_t mark = player.Mark();
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    ASSERT_TRUE(player.WaitSpoken(mark, "Scheduled event: Taping"));
    std::wstring path;
    ASSERT_TRUE(E2eWaitFor([&] {
        path = OnlyFileIn(player.Path(L"rec"));
        // Waits until rec holds exactly one file and that file has grown past 32000 bytes.
        return !path.empty() && E2eFileSize(path) > 32000;
    })) << "no recording grew";
    // Recording runs without playback being heard.
    EXPECT_TRUE(player.Hears("silence while it records", Silent));
    const uint64_t grown = E2eFileSize(path);
    EXPECT_TRUE(E2eWaitFor([&] { return E2eFileSize(path) > grown; })) << "the recording grows while unheard";

    mark = player.Mark();
    // Posts the end timer at once instead of waiting out the minute.
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULED_END));
    ASSERT_TRUE(player.WaitSpoken(mark, "Scheduled recording ended"));
    // The tone is heard again, so only the recording was stopped.
    EXPECT_TRUE(player.Hears("the tone again", Loud));
    const deps_test::Decoded decoded = deps_test::DecodeFile(E2eToUtf8(path));
    ASSERT_EQ(decoded.error, "");
    // The recorded audio is checked by its frequency: its zero crossings must give about 330 Hz,
    // within 5.
    EXPECT_NEAR(deps_test::ZeroCrossingHz(decoded.mono, decoded.rate), 330.0, 5.0);
    EXPECT_EQ(player.Close(), 0);
}

TEST(ScheduledEventsE2e, ATickDuringAnEventsErrorBoxFiresNothingAndTheNextEventWaitsForIt) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}));
    const std::wstring t1 = player.Path(L"t1.wav");
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        // Missing is due first and its file does not exist, so running it brings up an error box.
        db.AddEvent(Event(L"Missing", 0, player.Path(L"missing.wav"), Now() - 3));
        db.AddEvent(Event(L"Switched off", 0, t1, Now() - 2));
        db.AddEvent(Event(L"Second", 0, t1, Now() - 1));
    }
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));

    // The box's own message loop takes this tick: it fires nothing.
    size_t mark = player.Mark();
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    // Waits until the posted tick has been handled before checking that nothing was spoken.
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    {
        // Meanwhile the user switches one of the waiting events off.
        Db db(player.Path(L"Corvanta.db"));
        // While the box is open, events later in the order have not run yet.
        EXPECT_EQ(Find(db.Events(), L"Second").lastRun, 0);
        // Disabled while the run is held up. After the box closes this event must be skipped, so
        // its enabled flag counts at its turn.
        db.Exec("UPDATE scheduled_events SET enabled = 0 WHERE name = 'Switched off';");
    }

    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    ASSERT_TRUE(player.WaitSpoken(mark, "Scheduled event: Second"));
    ASSERT_TRUE(player.WaitForEntries({t1}));
    const std::vector<std::string> spoken = player.SpokenSince(mark);
    // Exactly one announcement, so the tick taken during the box did not start a second run.
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Scheduled event: Second"), 1);
    {
        Db db(player.Path(L"Corvanta.db"));
        const std::vector<StoredEvent> events = db.Events();
        // Missing counts as run although its file failed: it is disabled and has a lastRun.
        EXPECT_FALSE(Find(events, L"Missing").enabled) << "a source that fails still counts as run";
        EXPECT_GT(Find(events, L"Missing").lastRun, 0);
        EXPECT_FALSE(Find(events, L"Second").enabled);
        EXPECT_EQ(Find(events, L"Switched off").lastRun, 0) << "switched off before its turn";
    }

    mark = player.Mark();
    // A last tick with nothing left enabled and due announces nothing.
    ASSERT_TRUE(Tick(player, TIMER_SCHEDULER));
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
