// The seek amount table and its cycle over the real settings record, the
// playlist and the chapter list; the spoken label is read from the speech
// mailbox, where it waits for the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/speech.h"
#include "playback/playlist.h"
#include "playback/seek_amounts.h"
#include "settings/settings.h"
#include "trackinfo/chapter_list.h"

namespace {

class SeekAmountCycle : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_Shell.MainWindow = window_;
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
        g_Settings = AppSettings();
        for (bool& enabled : g_Settings.SeekAmountEnabled) enabled = false;
        g_Playlist = Playlist();
        g_ChapterList.clear();
    }
    void TearDown() override {
        g_Speech = SpeechMailbox();
        g_Shell.MainWindow = nullptr;
        DestroyWindow(window_);
        g_ChapterList.clear();
    }

    void Enable(std::initializer_list<int> indexes) {
        for (int i : indexes) g_Settings.SeekAmountEnabled[i] = true;
    }
    // Cycles once and gives the label that waits to be spoken.
    std::string Cycle(int direction) {
        g_Speech.text.clear();
        CycleSeekAmount(direction);
        return g_Speech.text;
    }

    HWND window_ = nullptr;
};

TEST(SeekAmountTable, RowsAndLabels) {
    const struct {
        double amount;
        const char* label;
        int checkbox;
        bool track;
    } expected[SeekAmountCount] = {
        {1, "1 second", 510, false},     {5, "5 seconds", 511, false}, {10, "10 seconds", 512, false},
        {30, "30 seconds", 513, false},  {60, "1 minute", 514, false}, {300, "5 minutes", 515, false},
        {600, "10 minutes", 516, false}, {1, "1 track", 517, true},    {5, "5 tracks", 518, true},
        {10, "10 tracks", 519, true},
    };
    for (int i = 0; i < SeekAmountCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SeekAmountTable[i].amount, expected[i].amount);
        EXPECT_STREQ(SeekAmountTable[i].label, expected[i].label);
        EXPECT_EQ(SeekAmountTable[i].optionsCheckboxId, expected[i].checkbox);
        EXPECT_EQ(SeekAmountTable[i].isTrackStep, expected[i].track);
        EXPECT_EQ(SeekAmountLabel(i), expected[i].label);
    }
    EXPECT_EQ(SeekAmountLabel(ChapterSeekIndex), "1 chapter");
    EXPECT_EQ(SeekAmountLabel(11), "");
    EXPECT_EQ(SeekAmountLabel(-1), "");
}

TEST_F(SeekAmountCycle, AmountOfTheCurrentRowOrFiveSeconds) {
    const struct {
        int current;
        double amount;
    } cases[] = {{0, 1}, {4, 60}, {6, 600}, {8, 5}, {ChapterSeekIndex, 5}, {-3, 5}, {42, 5}};
    for (const auto& c : cases) {
        g_Settings.CurrentSeek = c.current;
        EXPECT_EQ(GetSeekAmount(), c.amount) << c.current;
    }
}

TEST_F(SeekAmountCycle, NothingEnabledFallsBackToFiveSeconds) {
    g_Settings.CurrentSeek = 6;
    EXPECT_EQ(Cycle(+1), "5 seconds");
    EXPECT_EQ(g_Settings.CurrentSeek, 1);
    // Index 1 itself disabled changes nothing about it.
    EXPECT_EQ(Cycle(-1), "5 seconds");
    EXPECT_EQ(g_Settings.CurrentSeek, 1);
}

TEST_F(SeekAmountCycle, MovesToTheNearestEnabledRowAndStopsAtTheEnds) {
    Enable({0, 3, 5});
    g_Settings.CurrentSeek = 0;
    EXPECT_EQ(Cycle(+1), "30 seconds");
    EXPECT_EQ(Cycle(+1), "5 minutes");
    // No wrap: the last available row is spoken again.
    EXPECT_EQ(Cycle(+1), "5 minutes");
    EXPECT_EQ(g_Settings.CurrentSeek, 5);
    EXPECT_EQ(Cycle(-1), "30 seconds");
    EXPECT_EQ(Cycle(-1), "1 second");
    EXPECT_EQ(Cycle(-1), "1 second");
    EXPECT_EQ(g_Settings.CurrentSeek, 0);
}

TEST_F(SeekAmountCycle, TrackRowsNeedTwoEntries) {
    Enable({1, 7, 9});
    g_Settings.CurrentSeek = 1;
    g_Playlist.entries = {L"C:\\a.mp3"};
    EXPECT_EQ(Cycle(+1), "5 seconds");
    g_Playlist.entries.push_back(L"C:\\b.mp3");
    EXPECT_EQ(Cycle(+1), "1 track");
    EXPECT_EQ(Cycle(+1), "10 tracks");
    // Back to one entry: the track row that is current is no longer
    // available, so the cycle starts again from the lowest available row.
    g_Playlist.entries.pop_back();
    EXPECT_EQ(Cycle(+1), "5 seconds");
    EXPECT_EQ(g_Settings.CurrentSeek, 1);
}

TEST_F(SeekAmountCycle, ChapterUnitOnlyWhileTheFileHasChapters) {
    Enable({2, ChapterSeekIndex});
    g_Settings.CurrentSeek = 2;
    EXPECT_EQ(Cycle(+1), "10 seconds");
    g_ChapterList.push_back(Chapter{0.0, L"Intro"});
    EXPECT_EQ(Cycle(+1), "1 chapter");
    EXPECT_EQ(g_Settings.CurrentSeek, ChapterSeekIndex);
    EXPECT_EQ(Cycle(+1), "1 chapter");
    g_ChapterList.clear();
    // The chapter unit gone: its lowest available neighbour takes over.
    EXPECT_EQ(Cycle(-1), "10 seconds");
}

TEST_F(SeekAmountCycle, UnavailableCurrentRowStartsFromTheLowestThenMoves) {
    Enable({2, 4, 6});
    const struct {
        int current, direction, expected;
    } cases[] = {
        {5, +1, 4},   // 5 is off: from 2, the next one up is 4
        {5, -1, 2},   // from 2 nothing lies below: stays 2
        {99, +1, 4},  // out of range likewise
        {4, +1, 6},  {4, -1, 2},
    };
    bool available[ChapterSeekIndex + 1] = {};
    available[2] = available[4] = available[6] = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.direction);
        EXPECT_EQ(NextSeekAmountIndex(c.current, c.direction, available), c.expected);
        g_Settings.CurrentSeek = c.current;
        CycleSeekAmount(c.direction);
        EXPECT_EQ(g_Settings.CurrentSeek, c.expected);
    }
    // A single available row is chosen and stays, in either direction.
    bool one[ChapterSeekIndex + 1] = {};
    one[8] = true;
    EXPECT_EQ(NextSeekAmountIndex(0, +1, one), 8);
    EXPECT_EQ(NextSeekAmountIndex(8, -1, one), 8);
}

TEST_F(SeekAmountCycle, SpeakSeekAmountSaysTheCurrentLabel) {
    const struct {
        int current;
        const char* spoken;
    } cases[] = {{0, "1 second"}, {4, "1 minute"}, {9, "10 tracks"}, {ChapterSeekIndex, "1 chapter"},
                 {11, ""},        {-1, ""}};
    for (const auto& c : cases) {
        g_Settings.CurrentSeek = c.current;
        g_Speech.text.clear();
        SpeakSeekAmount();
        EXPECT_EQ(g_Speech.text, c.spoken) << c.current;
    }
}

}  // namespace
