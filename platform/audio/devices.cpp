// The output device list: device 0 plays to a clock without sound, devices
// 1 on are the waveOut devices (or the test list of audio_test.h).
#include "platform/audio/audio_test.h"
#include "platform/audio/channel.h"
#include "platform/system/system.h"

#include <mmsystem.h>

#include <set>

#ifndef DRVM_MAPPER_PREFERRED_GET
// Defined only where the headers lack it. The message asks the wave mapper for its preferred
// device.
#define DRVM_MAPPER_PREFERRED_GET (0x2000 + 21)
#endif

namespace {

// Guards the test list and the interned names.
std::mutex g_devicesLock;
bool g_testList = false;
std::vector<AudioDevice> g_testDevices;
std::set<std::string> g_names;  // every name handed out, so its pointer stays valid

// Each distinct text is stored once. Set nodes never move and nothing is erased, so the returned
// pointer stays valid.
const char* Intern(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    return g_names.insert(text).first->c_str();
}

}  // namespace

// Replaces any earlier test list. The test devices share the no-sound device's waveOutId of -2. A
// count of 0 still turns test mode on, with an empty list.
void AudioTestSetDeviceList(const AudioTestDevice* devices, int count) {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    g_testList = true;
    g_testDevices.clear();
    for (int i = 0; i < count; ++i) {
        AudioDevice d;
        d.name = devices[i].name ? devices[i].name : "";
        d.driver = "test";
        d.flags = devices[i].flags;
        d.waveOutId = -2;
        d.failsToStart = devices[i].failsToStart;
        g_testDevices.push_back(d);
    }
}

void AudioTestUseRealDevices() {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    g_testList = false;
    g_testDevices.clear();
}

std::vector<AudioDevice> AudioEnumerateDevices() {
    std::vector<AudioDevice> list;
    // Entry 0 is always the no-sound device, whether the list is real or from tests.
    AudioDevice none;
    none.name = "No sound";
    none.driver = "";
    none.flags = BASS_DEVICE_ENABLED;
    none.waveOutId = -2;
    list.push_back(none);
    {
        std::lock_guard<std::mutex> guard(g_devicesLock);
        if (g_testList) {
            list.insert(list.end(), g_testDevices.begin(), g_testDevices.end());
            return list;
        }
    }
    DWORD preferred = static_cast<DWORD>(-1), status = 0;
    // If the message fails, preferred stays at -1 and no device is marked as the preferred one.
    waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), DRVM_MAPPER_PREFERRED_GET,
                   reinterpret_cast<DWORD_PTR>(&preferred), reinterpret_cast<DWORD_PTR>(&status));
    UINT count = waveOutGetNumDevs();
    bool haveDefault = false;
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps = {};
        // Devices whose caps cannot be read are skipped, so a list index may differ from the
        // device number; waveOutId keeps the real number.
        if (waveOutGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        AudioDevice d;
        d.name = WideToAnsi(caps.szPname);
        d.driver = "waveout" + std::to_string(i);
        d.flags = BASS_DEVICE_ENABLED;
        d.waveOutId = static_cast<int>(i);
        if (i == preferred) {
            d.flags |= BASS_DEVICE_DEFAULT;
            haveDefault = true;
        }
        list.push_back(d);
    }
    // Without a preferred device, the first real device becomes the default.
    if (!haveDefault && list.size() > 1) list[1].flags |= BASS_DEVICE_DEFAULT;
    return list;
}

namespace {
int g_initDevice = -1;
std::atomic<bool> g_initialised{false};
}  // namespace

bool AudioIsInitialised() { return g_initialised; }

BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    if (!info) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::vector<AudioDevice> list = AudioEnumerateDevices();
    if (device >= list.size()) return AudioFail(BASS_ERROR_DEVICE, FALSE);
    const AudioDevice& d = list[device];
    // The names are interned, so the pointers outlive the local list.
    info->name = Intern(d.name);
    info->driver = Intern(d.driver);
    info->flags = d.flags;
    // The INIT flag is shown only on the device currently in use.
    if (g_initialised && static_cast<int>(device) == g_initDevice) info->flags |= BASS_DEVICE_INIT;
    AudioSetError(BASS_OK);
    return TRUE;
}

DWORD BASS_GetDevice() {
    if (!g_initialised) return AudioFail(BASS_ERROR_INIT, static_cast<DWORD>(-1));
    AudioSetError(BASS_OK);
    return static_cast<DWORD>(g_initDevice);
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid) {
    if (g_initialised) return AudioFail(BASS_ERROR_ALREADY, FALSE);
    std::vector<AudioDevice> list = AudioEnumerateDevices();
    int index = -1;
    // Device -1 takes the first enabled default from index 1 on, then the first enabled device. It
    // never picks device 0, which can only be chosen by number.
    if (device == -1) {
        for (size_t i = 1; i < list.size() && index < 0; ++i)
            if ((list[i].flags & BASS_DEVICE_ENABLED) && (list[i].flags & BASS_DEVICE_DEFAULT))
                index = static_cast<int>(i);
        for (size_t i = 1; i < list.size() && index < 0; ++i)
            if (list[i].flags & BASS_DEVICE_ENABLED) index = static_cast<int>(i);
    } else if (device >= 0 && static_cast<size_t>(device) < list.size() && (list[device].flags & BASS_DEVICE_ENABLED)) {
        index = device;
    }
    if (index < 0) return AudioFail(BASS_ERROR_DEVICE, FALSE);
    AudioDevice chosen = list[static_cast<size_t>(index)];
    if (chosen.failsToStart) return AudioFail(BASS_ERROR_DRIVER, FALSE);
    // The default device follows the system's choice through the mapper.
    if (device == -1 && chosen.waveOutId >= 0) chosen.waveOutId = -1;
    // 0 means 44100; anything else must lie between 8000 and 192000.
    if (freq == 0) freq = 44100;
    if (freq < 8000 || freq > 192000) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    if (!AudioOutputStart(chosen, freq)) return FALSE;
    AudioUpdateStart();
    // The device is recorded only after both output and update have started.
    g_initDevice = index;
    g_initialised = true;
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_Free() {
    if (!g_initialised) return AudioFail(BASS_ERROR_INIT, FALSE);
    // The channels are freed before the threads stop.
    AudioFreeAllChannels();
    // The output thread wakes the update thread: it goes first.
    AudioOutputStop();
    AudioUpdateStop();
    g_initialised = false;
    g_initDevice = -1;
    AudioSetError(BASS_OK);
    return TRUE;
}
