// The library's build over its built-in FFT has its namespace renamed (see
// scripts/deps/libs.sh); its header is read here under that name.
#define RubberBand RubberBandBuiltinFft
#include <rubberband/RubberBandStretcher.h>
#undef RubberBand

#include "tests/deps/rubberband_run.h"

namespace deps_test {

std::vector<float> StretchWithBuiltinFft(const std::vector<float>& in, int sampleRate, bool finer, double tempo) {
    using Stretcher = RubberBandBuiltinFft::RubberBandStretcher;
    return StretchRealTime<Stretcher>(in, sampleRate, finer ? Stretcher::OptionEngineFiner : 0, tempo);
}

}  // namespace deps_test
