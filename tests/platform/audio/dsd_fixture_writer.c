/* Writes the DSD fixtures of the audio tests: a 1 kHz tone at half scale
 * through a second-order delta-sigma modulator, as DSF and DSDIFF files.
 *   dsd_fixture_writer <dsf|dff> <output file> <DSD rate> <channels> <seconds>
 * Built and run on the build machine. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>

static void put_le(FILE* f, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) fputc((int)((v >> (8 * i)) & 0xFF), f);
}

static void put_be(FILE* f, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) fputc((int)((v >> (8 * i)) & 0xFF), f);
}

/* One channel's bits, one per byte here (1 or 0), made by a second-order
 * modulator whose noise rises out of the audible band. Channels get a small
 * phase offset so they differ. */
static uint8_t* modulate(uint64_t count, double rate, int channel) {
    uint8_t* bits = malloc(count);
    if (!bits) exit(1);
    double i1 = 0.0, i2 = 0.0, y = 1.0;
    const double step = 2.0 * M_PI * 1000.0 / rate;
    for (uint64_t n = 0; n < count; ++n) {
        double x = 0.5 * sin(step * (double)n + channel * 0.25);
        i1 += x - y;
        i2 += i1 - y;
        y = i2 >= 0.0 ? 1.0 : -1.0;
        bits[n] = y > 0.0;
    }
    return bits;
}

static uint8_t pack(const uint8_t* bits, uint64_t at, uint64_t count, int lsbFirst) {
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) {
        uint8_t bit = at + b < count ? bits[at + b] : (uint8_t)(b & 1); /* past the end: idle pattern */
        byte |= (uint8_t)(bit << (lsbFirst ? b : 7 - b));
    }
    return byte;
}

static void write_dsf(FILE* f, uint8_t** bits, uint64_t count, uint32_t rate, int chans) {
    const uint64_t block = 4096;
    uint64_t bytesPerChan = (count + 7) / 8;
    uint64_t blocks = (bytesPerChan + block - 1) / block;
    uint64_t dataBytes = blocks * block * chans;
    uint64_t total = 28 + 52 + 12 + dataBytes;
    fwrite("DSD ", 1, 4, f);
    put_le(f, 28, 8);
    put_le(f, total, 8);
    put_le(f, 0, 8);
    fwrite("fmt ", 1, 4, f);
    put_le(f, 52, 8);
    put_le(f, 1, 4);                  /* format version */
    put_le(f, 0, 4);                  /* DSD raw */
    put_le(f, chans == 1 ? 1 : 2, 4); /* channel type: mono or stereo */
    put_le(f, chans, 4);
    put_le(f, rate, 4);
    put_le(f, 1, 4);     /* bits per sample: 1, least significant bit first */
    put_le(f, count, 8); /* samples per channel */
    put_le(f, block, 4);
    put_le(f, 0, 4);
    fwrite("data", 1, 4, f);
    put_le(f, 12 + dataBytes, 8);
    for (uint64_t b = 0; b < blocks; ++b)
        for (int c = 0; c < chans; ++c)
            for (uint64_t i = 0; i < block; ++i) {
                uint64_t byteIndex = b * block + i;
                fputc(byteIndex < bytesPerChan ? pack(bits[c], byteIndex * 8, count, 1) : 0x69, f);
            }
}

static void write_dff(FILE* f, uint8_t** bits, uint64_t count, uint32_t rate, int chans) {
    uint64_t bytesPerChan = (count + 7) / 8;
    uint64_t dataBytes = bytesPerChan * chans;
    uint64_t pad = dataBytes & 1;
    const char cmprName[] = "not compressed"; /* 14 characters, with its count byte an odd 15: padded */
    uint64_t fsChunk = 12 + 4;
    uint64_t chnlChunk = 12 + 2 + 4 * (uint64_t)chans;
    uint64_t cmprChunk = 12 + 4 + 1 + 14 + 1;
    uint64_t propBody = 4 + fsChunk + chnlChunk + cmprChunk;
    uint64_t frmBody = 4 + (12 + 4) + (12 + propBody) + (12 + dataBytes + pad);
    fwrite("FRM8", 1, 4, f);
    put_be(f, frmBody, 8);
    fwrite("DSD ", 1, 4, f);
    fwrite("FVER", 1, 4, f);
    put_be(f, 4, 8);
    put_be(f, 0x01050000, 4);
    fwrite("PROP", 1, 4, f);
    put_be(f, propBody, 8);
    fwrite("SND ", 1, 4, f);
    fwrite("FS  ", 1, 4, f);
    put_be(f, 4, 8);
    put_be(f, rate, 4);
    fwrite("CHNL", 1, 4, f);
    put_be(f, 2 + 4 * (uint64_t)chans, 8);
    put_be(f, chans, 2);
    if (chans == 1) {
        fwrite("C   ", 1, 4, f);
    } else {
        fwrite("SLFT", 1, 4, f);
        fwrite("SRGT", 1, 4, f);
    }
    fwrite("CMPR", 1, 4, f);
    put_be(f, 4 + 1 + 14 + 1, 8);
    fwrite("DSD ", 1, 4, f);
    fputc(14, f);
    fwrite(cmprName, 1, 14, f);
    fputc(0, f);
    fwrite("DSD ", 1, 4, f);
    put_be(f, dataBytes, 8);
    for (uint64_t i = 0; i < bytesPerChan; ++i)
        for (int c = 0; c < chans; ++c) fputc(pack(bits[c], i * 8, count, 0), f);
    if (pad) fputc(0, f);
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s dsf|dff <file> <rate> <channels> <seconds>\n", argv[0]);
        return 2;
    }
    uint32_t rate = (uint32_t)strtoul(argv[3], NULL, 10);
    int chans = atoi(argv[4]);
    double seconds = atof(argv[5]);
    if (rate == 0 || chans < 1 || chans > 2 || seconds <= 0) return 2;
    uint64_t count = (uint64_t)(seconds * rate);
    uint8_t* bits[2] = {NULL, NULL};
    for (int c = 0; c < chans; ++c) bits[c] = modulate(count, rate, c);
    FILE* f = fopen(argv[2], "wb");
    if (!f) return 1;
    if (strcmp(argv[1], "dsf") == 0) {
        write_dsf(f, bits, count, rate, chans);
    } else {
        write_dff(f, bits, count, rate, chans);
    }
    return fclose(f) == 0 ? 0 : 1;
}
