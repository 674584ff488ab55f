#include "tempo/soundtouch_processor.h"

#include "settings/settings.h"
#include "tempo/engine_support.h"

namespace {

float Flag(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

SoundTouchProcessor::~SoundTouchProcessor() { Release(); }

HSTREAM SoundTouchProcessor::Create(DWORD source, float sourceRate) {
    sourceChannel = source;
    sampleRate = sourceRate;
    HSTREAM stream = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    if (stream == 0) return 0;
    tempoStream = stream;

    // The [SoundTouch] settings, read at each creation so a change in the
    // Options dialog takes effect with the next file or URL.
    const AppSettings& s = g_Settings;
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, Flag(s.AntiAliasFilter));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, static_cast<float>(s.AAFilterLength));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, Flag(s.QuickAlgorithm));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS, static_cast<float>(s.SequenceMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS, static_cast<float>(s.SeekWindowMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS, static_cast<float>(s.OverlapMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, Flag(s.PreventClick));

    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO, tempo);
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_PITCH, pitch);
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_FREQ, rate * sampleRate);
    return stream;
}

void SoundTouchProcessor::Release() {
    // Freeing the tempo stream frees the source with it. A handle that the
    // playback engine has already freed answers with an error: handles are
    // never handed out again, so this cannot reach a newer stream.
    if (tempoStream != 0) BASS_StreamFree(tempoStream);
    tempoStream = 0;
    sourceChannel = 0;
}

void SoundTouchProcessor::SetTempo(float percent) {
    tempo = percent;
    if (tempoStream != 0) BASS_ChannelSetAttribute(tempoStream, BASS_ATTRIB_TEMPO, tempo);
}

void SoundTouchProcessor::SetPitch(float semitones) {
    pitch = semitones;
    if (tempoStream != 0) BASS_ChannelSetAttribute(tempoStream, BASS_ATTRIB_TEMPO_PITCH, pitch);
}

void SoundTouchProcessor::SetRate(float factor) {
    rate = factor;
    if (tempoStream != 0) BASS_ChannelSetAttribute(tempoStream, BASS_ATTRIB_TEMPO_FREQ, rate * sampleRate);
}

double SoundTouchProcessor::GetLength() {
    if (tempoStream == 0) return 0.0;
    return ChannelBytesToSeconds(tempoStream, BASS_ChannelGetLength(tempoStream, BASS_POS_BYTE));
}

double SoundTouchProcessor::GetPosition() {
    if (tempoStream == 0) return 0.0;
    return ChannelBytesToSeconds(tempoStream, BASS_ChannelGetPosition(tempoStream, BASS_POS_BYTE));
}

void SoundTouchProcessor::SetPosition(double seconds) {
    if (tempoStream == 0) return;
    BASS_ChannelSetPosition(tempoStream, BASS_ChannelSeconds2Bytes(tempoStream, seconds),
                            BASS_POS_BYTE | BASS_POS_FLUSH);
}
