/*
 * Implements the TempoProcessor calls shared by the queue-fed engines. Each call takes the shared
 * mutex, so the fill on the update thread never sees a value half-changed. Setters store the value
 * and let the engine apply it while still locked, and the getters, IsReady and the source
 * positions read under the same lock.
 */
#include "tempo/queued_engine.h"

#include "tempo/engine_support.h"

void QueuedEngineProcessor::SetTempo(float percent) {
    std::lock_guard<std::mutex> lock(mutex);
    // Each setter changes one stored value and then reapplies the whole set through
    // ApplyParameters.
    tempo = percent;
    ApplyParameters();
}

void QueuedEngineProcessor::SetPitch(float semitones) {
    std::lock_guard<std::mutex> lock(mutex);
    pitch = semitones;
    ApplyParameters();
}

void QueuedEngineProcessor::SetRate(float factor) {
    std::lock_guard<std::mutex> lock(mutex);
    rate = factor;
    ApplyParameters();
}

float QueuedEngineProcessor::GetTempo() {
    std::lock_guard<std::mutex> lock(mutex);
    return tempo;
}

float QueuedEngineProcessor::GetPitch() {
    std::lock_guard<std::mutex> lock(mutex);
    return pitch;
}

float QueuedEngineProcessor::GetRate() {
    std::lock_guard<std::mutex> lock(mutex);
    return rate;
}

bool QueuedEngineProcessor::IsReady() {
    std::lock_guard<std::mutex> lock(mutex);
    return EngineExists();
}

double QueuedEngineProcessor::GetLength() {
    std::lock_guard<std::mutex> lock(mutex);
    return SourceLengthSeconds(sourceChannel);
}

double QueuedEngineProcessor::GetPosition() {
    std::lock_guard<std::mutex> lock(mutex);
    return SourcePositionSeconds(sourceChannel);
}

DWORD QueuedEngineProcessor::GetSourceChannel() {
    std::lock_guard<std::mutex> lock(mutex);
    return sourceChannel;
}
