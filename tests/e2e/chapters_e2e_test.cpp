// The chapter keys of the real program: with "1 chapter" chosen by the seek
// amount keys, the seek keys move from chapter to chapter of a file's
// Vorbis chapter comments or ID3v2 chapter frames and say where they went.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/commands.h"
#include "tests/e2e/player.h"

using namespace std::string_literals;

namespace {

std::string Syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Frame(const std::string& id, const std::string& body) {
    return id + Syncsafe(uint32_t(body.size())) + std::string(2, '\0') + body;
}

std::string Chap(const std::string& id, uint32_t startMs, const std::string& title) {
    return Frame("CHAP", id + '\0' + BigEndian(startMs) + BigEndian(startMs + 60000) + BigEndian(0xFFFFFFFFu) +
                             BigEndian(0xFFFFFFFFu) + Frame("TIT2", '\3' + title));
}

// An ID3v2.4 tag with three chapters stored latest first.
std::string ChapterTag() {
    std::string frames = Chap("c3", 120000, "Three") + Chap("c2", 60000, "Two") + Chap("c1", 0, "Intro");
    return "ID3\x04\x00\x00"s + Syncsafe(uint32_t(frames.size())) + frames;
}

std::string ReadFixture(const std::wstring& name) {
    std::ifstream in(std::filesystem::path(E2eJoinPath(E2eAudioFixtureDir(), name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the file paused at its start with the chapter unit chosen by the
// seek amount keys.
void StartAtChapterUnit(Player& player, const std::wstring& file) {
    ASSERT_TRUE(player.Start({file}));
    ASSERT_TRUE(E2eWaitFor([&] { return player.Location() == "Filename: " + E2eToUtf8(file); }));
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    ASSERT_TRUE(player.Do(CMD_BEGINNING));
    ASSERT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "1 chapter");
}

void ExpectTheChapterKeys(Player& player) {
    EXPECT_EQ(player.Ask(CMD_SEEK_FORWARD), "Chapter 2: Two");
    EXPECT_EQ(player.Elapsed(), "1:00");
    EXPECT_EQ(player.Ask(CMD_SEEK_FORWARD), "Chapter 3: Three");
    EXPECT_EQ(player.Elapsed(), "2:00");
    // Within 3 s of a chapter's start Left goes to the one before it...
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "Chapter 2: Two");
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "Chapter 1: Intro");
    EXPECT_EQ(player.Elapsed(), "0:00");
    // ...and within 3 s of the first, to the beginning.
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "Beginning");
    EXPECT_EQ(player.Elapsed(), "0:00");
}

}  // namespace

TEST(ChaptersE2e, VorbisChapterCommentsOfAFlacFile) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"chapters.flac"}));
    StartAtChapterUnit(player, L"chapters.flac");
    ExpectTheChapterKeys(player);
    EXPECT_EQ(player.Close(), 0);
}

TEST(ChaptersE2e, Id3ChapterFramesOfAnMp3File) {
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    const std::string mp3 = ReadFixture(L"chapters-untagged.mp3");
    ASSERT_FALSE(mp3.empty());
    ASSERT_TRUE(player.box.WriteFile(L"chapters.mp3", ChapterTag() + mp3));
    StartAtChapterUnit(player, L"chapters.mp3");
    ExpectTheChapterKeys(player);
    EXPECT_EQ(player.Close(), 0);
}

TEST(ChaptersE2e, WithoutChaptersTheKeysStaySilent) {
    // The chapter unit kept from the last run, on a file without chapters.
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, "[Movement]\r\nChapterSeek=1\r\nCurrentSeek=10\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(E2eWaitFor([&] { return player.Location() == "Filename: t1.wav"; }));
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    const std::string before = player.Elapsed();
    const size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    ASSERT_TRUE(player.Do(CMD_SEEK_BACKWARD));
    EXPECT_EQ(player.Elapsed(), before);
    // Only the elapsed readout was spoken.
    EXPECT_EQ(player.SpokenSince(mark), std::vector<std::string>{before});
    EXPECT_EQ(player.Close(), 0);
}
