// The SoundTouch engine: the playback stream is a tempo stream of the audio
// library, which runs the SoundTouch time-stretch inside the stream. This
// class creates the stream, sets its attributes and forwards positions. The
// tempo stream owns the source: freeing it frees the source too.
#pragma once

#include "tempo/tempo.h"

class SoundTouchProcessor : public TempoProcessor {
  public:
    ~SoundTouchProcessor() override;
    HSTREAM Create(DWORD source, float sourceRate) override;
    void Release() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override { return tempo; }
    float GetPitch() override { return pitch; }
    float GetRate() override { return rate; }
    bool IsReady() override { return tempoStream != 0; }
    int GetAlgorithm() override { return TempoAlgorithmSoundTouch; }
    double GetLength() override;
    double GetPosition() override;
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override { return sourceChannel; }

  private:
    DWORD sourceChannel = 0;
    HSTREAM tempoStream = 0;
    float sampleRate = 44100.0f;
    float tempo = 0.0f;
    float pitch = 0.0f;
    float rate = 1.0f;
};
