/* Real-time factor of Debian's libsonic (native, for the comparison with the
   Speedy engine): a 16-bit stereo WAV read into memory, converted to floats,
   fed to a Sonic stream at speed 1.5 in blocks of 2048 frames and read back,
   as the engine does. Seconds of the source processed per second of CPU.
     native_sonic <wav>   prints "rtf <factor>"  */
#include <sonic.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double CpuSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: native_sonic <wav>\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* file = malloc((size_t)size);
    if (!file || fread(file, 1, (size_t)size, f) != (size_t)size) return 1;
    fclose(f);
    /* The data chunk, wherever it is. */
    long at = 12;
    const unsigned char* data = NULL;
    uint32_t bytes = 0;
    while (at + 8 <= size) {
        uint32_t len = Le32(file + at + 4);
        if (memcmp(file + at, "data", 4) == 0) {
            data = file + at + 8;
            bytes = len <= (uint32_t)(size - at - 8) ? len : (uint32_t)(size - at - 8);
            break;
        }
        at += 8 + len + (len & 1);
    }
    if (!data) return 1;
    const int channels = 2, rate = 44100, block = 2048;
    const long frames = bytes / 4;

    double start = CpuSeconds();
    sonicStream s = sonicCreateStream(rate, channels);
    sonicSetSpeed(s, 1.5f);
    float in[2048 * 2], out[4096 * 2];
    long outFrames = 0;
    for (long i = 0; i < frames; i += block) {
        int n = frames - i < block ? (int)(frames - i) : block;
        for (int k = 0; k < n * channels; ++k)
            in[k] = (int16_t)(data[(i * channels + k) * 2] | data[(i * channels + k) * 2 + 1] << 8) / 32768.0f;
        sonicWriteFloatToStream(s, in, n);
        for (int got; (got = sonicReadFloatFromStream(s, out, 4096)) > 0;) outFrames += got;
    }
    sonicFlushStream(s);
    for (int got; (got = sonicReadFloatFromStream(s, out, 4096)) > 0;) outFrames += got;
    sonicDestroyStream(s);
    double cpu = CpuSeconds() - start;
    printf("rtf %.2f\n", (double)frames / rate / cpu);
    fprintf(stderr, "native_sonic: %.1f s of source, %.1f s out, %.2f s of CPU\n", (double)frames / rate,
            (double)outFrames / rate, cpu);
    free(file);
    return 0;
}
