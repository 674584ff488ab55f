// A tempo engine that builds nothing: its Create always fails. It tells
// itself apart by its algorithm number and counts how many were made, so a
// test can see which engine the factory chose and how often.
#pragma once

#include <memory>

#include "tempo/tempo.h"

class NullTempoProcessor : public TempoProcessor {
  public:
    static inline int made = 0;
    explicit NullTempoProcessor(int algorithm) : algorithm_(algorithm) { ++made; }
    HSTREAM Create(DWORD, float) override { return 0; }
    void Release() override {}
    void SetTempo(float) override {}
    void SetPitch(float) override {}
    void SetRate(float) override {}
    float GetTempo() override { return 0; }
    float GetPitch() override { return 0; }
    float GetRate() override { return 1; }
    bool IsReady() override { return false; }
    int GetAlgorithm() override { return algorithm_; }
    double GetLength() override { return 0; }
    double GetPosition() override { return 0; }
    void SetPosition(double) override {}
    DWORD GetSourceChannel() override { return 0; }

  private:
    int algorithm_;
};

inline std::unique_ptr<TempoProcessor> MakeNullTempoProcessor(int algorithm) {
    return std::make_unique<NullTempoProcessor>(algorithm);
}
