// The width and volume cores: mid/side arithmetic, 16-bit conversion and
// clipping, and when the volume leaves a buffer alone.
#include <gtest/gtest.h>

#include <vector>

#include "effects/stereo_volume.h"

namespace {

// Width w keeps the mid (L + R) / 2 and scales the side (L - R) / 2 by w. For 0.3 and -0.7 the mid
// is -0.2 and the side is 0.5. At width 2 this gives -0.2 + 1.0 = 0.8 and -0.2 - 1.0 = -1.2.
TEST(StereoWidthCore, FloatFramesFollowTheMidSideFormula) {
    struct Case {
        float width, left, right, newLeft, newRight;
    } cases[] = {
        {1.0f, 0.3f, -0.7f, 0.3f, -0.7f},   // 100 %: unchanged
        {0.0f, 0.3f, -0.7f, -0.2f, -0.2f},  // 0 %: both (L + R) / 2
        {2.0f, 0.3f, -0.7f, 0.8f, -1.2f},   // 200 %: 1.5 L - 0.5 R, 1.5 R - 0.5 L; not clipped
        {2.0f, 0.5f, 0.5f, 0.5f, 0.5f},     // a centred sound stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        float frame[2] = {c.left, c.right};
        ApplyStereoWidth(frame, 1, c.width);
        EXPECT_NEAR(frame[0], c.newLeft, 1e-6);
        EXPECT_NEAR(frame[1], c.newRight, 1e-6);
    }
}

// Samples go to float by dividing by 32768 and come back by multiplying by 32767. So -32768
// returns as -32767. At width 2, 16384 and -16384 become exactly 1.0 and -1.0, which land on
// ±32767.
TEST(StereoWidthCore, SixteenBitFramesAreConvertedAndHeldInRange) {
    struct Case {
        float width;
        int16_t left, right, newLeft, newRight;
    } cases[] = {
        {0.0f, 16384, -16384, 0, 0},
        {2.0f, 16384, -16384, 32767, -32767},
        {1.0f, 16384, -16384, 16383, -16383},  // x 32767 / 32768, truncated
        {1.0f, -32768, 0, -32767, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.left << " " << c.right);
        int16_t frame[2] = {c.left, c.right};
        ApplyStereoWidth16(frame, 1, c.width);
        EXPECT_EQ(frame[0], c.newLeft);
        EXPECT_EQ(frame[1], c.newRight);
    }
}

// The gain is the volume squared, so 0.5 gives 0.25 and 2.0 gives 4.0. A false return means the
// buffer is left as it is: at full volume unmuted, and whenever legacy volume is on.
TEST(VolumeCore, GainFollowsVolumeMuteAndLegacyVolume) {
    struct Case {
        float volume;
        bool muted, legacy, applies;
        float gain;
    } cases[] = {
        {0.5f, false, false, true, 0.25f},
        {2.0f, false, false, true, 4.0f},
        {1.0f, false, false, false, 0.0f},  // full volume: untouched
        {1.0f, true, false, true, 0.0f},    // muted: silence at any volume
        {0.5f, true, false, true, 0.0f},
        {0.5f, true, true, false, 0.0f},  // legacy volume: the attribute does it, even muted
        {0.5f, false, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " muted " << c.muted << " legacy " << c.legacy);
        // Starting at -1, a case that applies but never writes the gain cannot pass on a leftover
        // value.
        float gain = -1.0f;
        EXPECT_EQ(VolumeDspGain(c.volume, c.muted, c.legacy, gain), c.applies);
        if (c.applies) {
            EXPECT_FLOAT_EQ(gain, c.gain);
        }
    }
}

// Float samples go past 1.0 unclipped, while 16-bit ones are held at ±32767. For example, 20000 ×
// 4 = 80000 is held at 32767, but 1001 × 4 = 4004 fits.
TEST(VolumeCore, FloatIsNotClippedAndSixteenBitIsHeld) {
    float floats[3] = {0.5f, -0.9f, 0.1f};
    ApplyGain(floats, 3, 4.0f);
    EXPECT_FLOAT_EQ(floats[0], 2.0f);
    EXPECT_FLOAT_EQ(floats[1], -3.6f);
    EXPECT_FLOAT_EQ(floats[2], 0.4f);

    int16_t samples[4] = {20000, -20000, 1001, -1001};
    ApplyGain16(samples, 4, 4.0f);
    EXPECT_EQ(samples[0], 32767);
    EXPECT_EQ(samples[1], -32767);
    EXPECT_EQ(samples[2], 4004);
    int16_t quarter[2] = {1001, -1001};
    ApplyGain16(quarter, 2, 0.25f);
    EXPECT_EQ(quarter[0], 250);  // truncated toward zero
    EXPECT_EQ(quarter[1], -250);
}

}  // namespace
