// The effect switches, the impulse-response path and the 26 effect
// parameters kept between runs by the real program.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/commands.h"
#include "tests/e2e/player.h"

namespace {

// The keys and values of one section of the settings file, in file order.
std::map<std::wstring, std::wstring> Section(const std::wstring& ini, const wchar_t* section, size_t* count) {
    std::wstring buffer(65536, L'\0');
    DWORD length = GetPrivateProfileSectionW(section, &buffer[0], static_cast<DWORD>(buffer.size()), ini.c_str());
    std::map<std::wstring, std::wstring> values;
    *count = 0;
    for (size_t at = 0; at < length;) {
        std::wstring line(buffer.c_str() + at);
        at += line.size() + 1;
        if (line.empty()) break;
        size_t equals = line.find(L'=');
        values[line.substr(0, equals)] = equals == std::wstring::npos ? L"" : line.substr(equals + 1);
        ++*count;
    }
    return values;
}

TEST(EffectSettingsE2e, AnEmptyFileIsWrittenBackWithEveryKeyAtItsDefault) {
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    ASSERT_TRUE(player.box.WriteFile(L"Corvanta.ini", ""));
    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Close(), 0);
    const std::wstring ini = player.Path(L"Corvanta.ini");

    size_t count = 0;
    std::map<std::wstring, std::wstring> effects = Section(ini, L"DSPEffects", &count);
    EXPECT_EQ(count, 8u);
    for (const wchar_t* key :
         {L"Reverb", L"Echo", L"EQ", L"Compressor", L"StereoWidth", L"CenterCancel", L"Convolution"})
        EXPECT_EQ(effects[key], L"0") << key;
    EXPECT_TRUE(effects.count(L"ConvolutionIR"));
    EXPECT_EQ(effects[L"ConvolutionIR"], L"");

    std::map<std::wstring, std::wstring> params = Section(ini, L"DSPParams", &count);
    EXPECT_EQ(count, 26u);
    const std::map<std::wstring, std::wstring> defaults = {
        {L"ReverbMix", L"30.00"},
        {L"ReverbRoom", L"50.00"},
        {L"ReverbDamp", L"50.00"},
        {L"DX8ReverbTime", L"1000.00"},
        {L"DX8ReverbHFRatio", L"0.500"},
        {L"DX8ReverbMix", L"-10.00"},
        {L"I3DL2Room", L"-1000.00"},
        {L"I3DL2DecayTime", L"1.49"},
        {L"I3DL2Diffusion", L"100.00"},
        {L"I3DL2Density", L"100.00"},
        {L"EchoDelay", L"300.00"},
        {L"EchoFeedback", L"40.00"},
        {L"EchoMix", L"30.00"},
        {L"EQPreamp", L"0.00"},
        {L"EQBass", L"0.00"},
        {L"EQMid", L"0.00"},
        {L"EQTreble", L"0.00"},
        {L"CompThreshold", L"-20.00"},
        {L"CompRatio", L"4.00"},
        {L"CompAttack", L"20.00"},
        {L"CompRelease", L"200.00"},
        {L"CompGain", L"0.00"},
        {L"StereoWidth", L"100.00"},
        {L"CenterCancel", L"0.00"},
        {L"ConvolutionMix", L"50.00"},
        {L"ConvolutionGain", L"0.00"},
    };
    EXPECT_EQ(params, defaults);
}

TEST(EffectSettingsE2e, StoredValuesAreClampedCheckedAndWrittenBack) {
    // A response path longer than 260 characters is kept whole.
    const std::string folder = "C:\\no such folder\\" + std::string(300, 'x');
    Player player;
    ASSERT_TRUE(player.Prepare({},
                               "[Effects]\r\nReverbAlgorithm=0\r\n"
                               "[DSPEffects]\r\nReverb=1\r\nEcho=1\r\nConvolutionIR=" +
                                   folder +
                                   "\\hall.wav\r\n"
                                   "[DSPParams]\r\nReverbMix=250\r\nDX8ReverbHFRatio=0.5\r\nCenterCancel=nan\r\n"
                                   "EchoFeedback=inf\r\nEchoMix=loud\r\nStereoWidth=\r\nCompRatio=-3\r\n"
                                   "DX8ReverbTime=1e39\r\nI3DL2Room=-1e39\r\n"));
    ASSERT_TRUE(player.Start());
    // The echo is on, so its parameters follow the volume in the cycle.
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "Echo Delay 300ms");
    EXPECT_EQ(player.Ask(CMD_INCREASE_EFFECT), "Echo Delay 350ms");
    EXPECT_EQ(player.Close(), 0);
    const std::wstring ini = player.Path(L"Corvanta.ini");

    size_t count = 0;
    std::map<std::wstring, std::wstring> effects = Section(ini, L"DSPEffects", &count);
    EXPECT_EQ(effects[L"Reverb"], L"0");  // the reverb follows ReverbAlgorithm
    EXPECT_EQ(effects[L"Echo"], L"1");
    EXPECT_EQ(effects[L"ConvolutionIR"], std::wstring(folder.begin(), folder.end()) + L"\\hall.wav");
    std::map<std::wstring, std::wstring> params = Section(ini, L"DSPParams", &count);
    EXPECT_EQ(params[L"ReverbMix"], L"100.00");  // held at the top of its range
    EXPECT_EQ(params[L"DX8ReverbHFRatio"], L"0.500");
    EXPECT_EQ(params[L"CenterCancel"], L"0.00");  // not a number: the default
    EXPECT_EQ(params[L"EchoFeedback"], L"40.00");
    EXPECT_EQ(params[L"EchoMix"], L"30.00");
    EXPECT_EQ(params[L"StereoWidth"], L"100.00");  // empty: the default
    EXPECT_EQ(params[L"CompRatio"], L"1.00");      // held at the bottom
    // Beyond float range: held at the bounds as well.
    EXPECT_EQ(params[L"DX8ReverbTime"], L"3000.00");
    EXPECT_EQ(params[L"I3DL2Room"], L"-10000.00");
    EXPECT_EQ(params[L"EchoDelay"], L"350.00");

    // The next run starts from what this one kept.
    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "Echo Delay 350ms");
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
