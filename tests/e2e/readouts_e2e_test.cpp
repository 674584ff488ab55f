// The spoken readouts of the real program: one table of files to the exact
// text of each digit key and time key, read while the file is paused at
// its start.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/player.h"

namespace {

// An ID3v1.1 record: the artist padded with blanks, the album with zeros,
// track 7 and genre 79.
std::string Id3v1Record() {
    // The record starts zero-filled, so every field left unwritten, and the album's tail after
    // "Attic", reads as zeros.
    std::string record(128, '\0');
    // Copies the text without its terminator at the ID3v1 field offset; nothing checks that it
    // fits its field.
    auto put = [&](size_t offset, const std::string& text) { std::memcpy(&record[offset], text.data(), text.size()); };
    put(0, "TAG");
    put(3, "Old Tune");
    // Six letters and 24 blanks fill the 30-byte artist field exactly, so the "Artist: Nobody"
    // readout shows the trailing blanks are trimmed.
    put(33, "Nobody" + std::string(24, ' '));
    put(63, "Attic");
    put(93, "1999");
    put(97, "Dusty");
    // A zero at 125 followed by a track byte at 126 is the ID3v1.1 form, which shortens the
    // comment field starting at 97 to 28 bytes.
    record[125] = 0;
    record[126] = 7;
    record[127] = static_cast<char>(79);
    return record;
}

// The array index is the digit key, so key 0 asks for the location and key 9 for the duration.
const WORD kDigitKeys[10] = {
    CMD_SPEAK_LOCATION,     CMD_SPEAK_TITLE, CMD_SPEAK_ARTIST,  CMD_SPEAK_ALBUM,       CMD_SPEAK_YEAR,
    CMD_SPEAK_TRACK_NUMBER, CMD_SPEAK_GENRE, CMD_SPEAK_COMMENT, CMD_SPEAK_STREAM_INFO, CMD_SPEAK_DURATION,
};

struct ReadoutCase {
    const wchar_t* file;
    const char* announcement;  // spoken when the entry starts
    const char* digits[10];    // keys 0 to 9
    const char* elapsed;
    const char* remaining;
    const char* total;
};

// Entries run in playlist order, since the test builds the list from this table. The WAV's 1411
// kbps matches 44100 Hz × 16 bits × 2 channels = 1,411,200 bits per second.
const ReadoutCase kReadouts[] = {
    {L"untagged.wav",
     "untagged.wav",
     {"Filename: untagged.wav", "No title", "No artist", "No album", "No year", "No track number", "No genre",
      "No comment", "1411 kbps, 44100 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"untagged.mp3",
     "untagged.mp3",
     {"Filename: untagged.mp3", "No title", "No artist", "No album", "No year", "No track number", "No genre",
      "No comment", "128 kbps, 44100 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"tagged.mp3",
     "Anna Berg - Morning Song",
     {"Filename: tagged.mp3", "Anna Berg - Morning Song", "Artist: Anna Berg", "Album: First Light", "Year: 2021",
      "Track: 3", "Genre: Jazz", "Comment: Recorded live", "128 kbps, 44100 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"id3v1.mp3",
     "Nobody - Old Tune",
     {"Filename: id3v1.mp3", "Nobody - Old Tune", "Artist: Nobody", "Album: Attic", "Year: 1999", "Track: 7",
      "Genre: Hard Rock", "Comment: Dusty", "128 kbps, 44100 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"tagged.flac",
     "Flac Artist - River Song",
     {"Filename: tagged.flac", "Flac Artist - River Song", "Artist: Flac Artist", "Album: Flac Album", "Year: 2019",
      "Track: 2", "Genre: Folk", "Comment: From the hills", "265 kbps, 44100 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"mpeg2.mp3",
     "mpeg2.mp3",
     {"Filename: mpeg2.mp3", "No title", "No artist", "No album", "No year", "No track number", "No genre",
      "No comment", "64 kbps, 22050 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
    {L"mpeg25.mp3",
     "mpeg25.mp3",
     {"Filename: mpeg25.mp3", "No title", "No artist", "No album", "No year", "No track number", "No genre",
      "No comment", "32 kbps, 11025 Hz, stereo", "Duration: 5 seconds"},
     "0:00",
     "0:05",
     "0:05"},
};

TEST(ReadoutsE2e, EveryKeyOnEveryFile) {
    Player player;
    // The setting TrackChange=1 makes each new entry speak its announcement, which the loop below
    // relies on.
    ASSERT_TRUE(
        player.Prepare({L"untagged.wav", L"untagged.mp3", L"tagged.mp3", L"tagged.flac", L"mpeg2.mp3", L"mpeg25.mp3"},
                       "[Speech]\r\nTrackChange=1\r\n"));
    std::optional<std::string> plain = player.box.ReadFile(L"untagged.mp3");
    ASSERT_TRUE(plain.has_value());
    // The plain MP3 with the 128-byte record appended gives a file whose only tag is an ID3v1
    // trailer at its end.
    ASSERT_TRUE(player.box.WriteFile(L"id3v1.mp3", *plain + Id3v1Record()));

    std::vector<std::wstring> list;
    for (const ReadoutCase& c : kReadouts) list.push_back(c.file);
    ASSERT_TRUE(player.Start(list));
    for (size_t i = 0; i < sizeof kReadouts / sizeof kReadouts[0]; ++i) {
        const ReadoutCase& c = kReadouts[i];
        SCOPED_TRACE(E2eToUtf8(c.file));
        // The first entry starts by itself, so its announcement is awaited. Each later entry is
        // reached with CMD_NEXT, whose answer is that announcement.
        if (i == 0) ASSERT_TRUE(player.WaitSpoken(0, c.announcement));
        else ASSERT_EQ(player.Ask(CMD_NEXT), c.announcement);
        // Pausing before rewinding keeps the position at 0:00 while the keys are read, so elapsed
        // is 0:00 and remaining equals total.
        ASSERT_TRUE(player.Do(CMD_PAUSE));
        ASSERT_TRUE(player.Do(CMD_BEGINNING));
        for (int key = 0; key < 10; ++key) EXPECT_EQ(player.Ask(kDigitKeys[key]), c.digits[key]) << "key " << key;
        // Now playing must give the same text as the title key, digit 1.
        EXPECT_EQ(player.Ask(CMD_SPEAK_NOW_PLAYING), c.digits[1]);
        EXPECT_EQ(player.Ask(CMD_SPEAK_ELAPSED), c.elapsed);
        EXPECT_EQ(player.Ask(CMD_SPEAK_REMAINING), c.remaining);
        EXPECT_EQ(player.Ask(CMD_SPEAK_TOTAL), c.total);
    }
    // A return of 0 is the program's exit code after closing.
    EXPECT_EQ(player.Close(), 0);
}

TEST(ReadoutsE2e, NothingPlaying) {
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    ASSERT_TRUE(player.Start());
    size_t mark = player.Mark();
    // The time keys stay silent without a track.
    ASSERT_TRUE(player.Do(CMD_SPEAK_ELAPSED));
    ASSERT_TRUE(player.Do(CMD_SPEAK_REMAINING));
    ASSERT_TRUE(player.Do(CMD_SPEAK_TOTAL));
    std::vector<std::string> expected;
    for (WORD key : kDigitKeys) {
        EXPECT_EQ(player.Ask(key), "Nothing playing") << key;
        expected.push_back("Nothing playing");
    }
    EXPECT_EQ(player.SpokenSince(mark), expected);
    EXPECT_EQ(player.Close(), 0);
}

// FLAC files with a broken stream info block: a sample rate of 0 and block
// sizes out of order are passed over in a list, a sample count beyond the
// file plays; the program answers and ends at once after each.
TEST(ReadoutsE2e, FlacFilesWithABrokenStreamInfoNeitherStopTheListNorTheExit) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"tagged.flac"}, "[Speech]\r\nTrackChange=1\r\n"));
    const std::optional<std::string> flac = player.box.ReadFile(L"tagged.flac");
    ASSERT_TRUE(flac.has_value());
    // The file must open with the FLAC marker and a first block of type 0 and length 34, so the
    // fields start at offset 8.
    ASSERT_EQ(flac->substr(0, 8), std::string("fLaC\0\0\0\x22", 8));
    const size_t info = 8;  // the 34 bytes of fields
    std::string noRate = *flac;
    // Zeroes the 20-bit sample rate, which takes bytes 10 and 11 and the high four bits of byte
    // 12.
    noRate[info + 10] = noRate[info + 11] = 0;
    noRate[info + 12] = char(noRate[info + 12] & 0x0F);
    std::string blocks = *flac;
    // Sets the minimum block size to 65535 and the maximum to 16, so the minimum exceeds the
    // maximum.
    blocks.replace(info, 4, "\xff\xff\x00\x10");
    std::string endless = *flac;
    // Sets all 36 bits of the total sample count: the low four bits of byte 13 plus bytes 14 to
    // 17.
    endless[info + 13] = char(endless[info + 13] | 0x0F);
    endless.replace(info + 14, 4, "\xff\xff\xff\xff");
    ASSERT_TRUE(player.box.WriteFile(L"no-rate.flac", noRate));
    ASSERT_TRUE(player.box.WriteFile(L"blocks.flac", blocks));
    ASSERT_TRUE(player.box.WriteFile(L"endless.flac", endless));

    ASSERT_TRUE(player.Start({L"no-rate.flac", L"blocks.flac", L"tagged.flac"}));
    ASSERT_TRUE(player.WaitSpoken(0, "Flac Artist - River Song"));
    // The first two entries were passed over, so the current entry is the third.
    EXPECT_EQ(player.Location(), "Filename: tagged.flac");
    EXPECT_EQ(player.Close(), 0);

    // The mark is taken after the first run, so the wait below sees only speech from the second
    // start.
    const size_t mark = player.Mark();
    ASSERT_TRUE(player.Start({L"endless.flac"}));
    // The edited file keeps tagged.flac's tags, so it announces the same text.
    ASSERT_TRUE(player.WaitSpoken(mark, "Flac Artist - River Song"));
    EXPECT_EQ(player.Ask(CMD_SPEAK_TITLE), "Flac Artist - River Song");
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
