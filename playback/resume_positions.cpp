#include "playback/resume_positions.h"

#include <cmath>

#include "playback/playback_state.h"
#include "settings/settings.h"
#include "tempo/tempo.h"

namespace {

PositionStore s_Store;

// The processor of a file long enough to take part; null otherwise.
TempoProcessor* QualifyingProcessor() {
    if (g_Settings.RememberPosMinutes == 0 || g_Playback.PlaybackStream == 0) return nullptr;
    TempoProcessor* processor = GetTempoProcessor();
    if (processor == nullptr || !processor->IsReady()) return nullptr;
    const double length = processor->GetLength();
    if (!std::isfinite(length) || length < g_Settings.RememberPosMinutes * 60.0) return nullptr;
    return processor;
}

}  // namespace

void SetPositionStore(const PositionStore& store) { s_Store = store; }

double GetResumePosition(const std::wstring& path) {
    TempoProcessor* processor = QualifyingProcessor();
    if (processor == nullptr || s_Store.load == nullptr) return 0.0;
    const double position = s_Store.load(path);
    return position > 0.0 && position < processor->GetLength() ? position : 0.0;
}

void SaveResumePosition(const std::wstring& path) {
    if (!g_Playback.OpenedForCurrentEntry || s_Store.save == nullptr) return;
    TempoProcessor* processor = QualifyingProcessor();
    if (processor == nullptr) return;
    s_Store.save(path, processor->GetPosition());
}
