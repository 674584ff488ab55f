// Scheduled events at run time: the scheduler tick carries out what is due,
// the end timer stops it again after its duration.
#include "storage/scheduler.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "playback/transport.h"
#include "playback/volume.h"
#include "storage/schedule_rules.h"

SchedulerState g_Scheduler;

namespace {

// How long an end waits when it came while an event was carried out.
constexpr uint32_t kEndRetryMs = 1000;

bool Records(int32_t action) { return action == ScheduleActionRecord || action == ScheduleActionPlayAndRecord; }

void StartEvent(ScheduleClock& clock, const ScheduledEvent& event) {
    // Only a mute the event made itself is lifted at its end.
    if (event.action == ScheduleActionRecord && !g_Playback.Muted) {
        SetMuted(true);
        g_Scheduler.MutedBySchedule = true;
    }
    ReplacePlaylistAndPlay({event.sourcePath}, 0);
    if (Records(event.action) && !g_Playback.RecordingActive) ToggleRecording();
    if (event.durationMinutes > 0) {
        // The last event with a duration decides when and what is stopped.
        g_Scheduler.RunningStopAction = event.stopAction;
        g_Scheduler.EndRestMs = static_cast<uint64_t>(event.durationMinutes) * 60000u;
        clock.ArmEndTimer(TakeTimerPiece(g_Scheduler.EndRestMs));
    }
}

// One due event: marked as run first, so a tick that comes while it plays
// does not fire it again; a source that fails still counts as run.
void CarryOut(ScheduleClock& clock, const ScheduledEvent& event, int64_t now) {
    g_Scheduler.CarryingOut = true;
    SetScheduledEventLastRun(event.id, now);
    if (event.action == ScheduleActionPlay || Records(event.action)) StartEvent(clock, event);
    SpeakString("Scheduled event: " + WideToUtf8(event.name));
    if (event.repeatType == RepeatOnce) {
        SetScheduledEventEnabled(event.id, false);
    } else {
        // An error box may have kept the event open for a while: its next
        // time lies after the clock as it is now.
        const int64_t later = clock.Now();
        SetScheduledEventTime(event.id, NextScheduledTime(clock, event.scheduledTime, event.repeatType,
                                                          later > now ? later : now));
    }
    g_Scheduler.CarryingOut = false;
}

void StopByAction() {
    switch (g_Scheduler.RunningStopAction) {
        case StopPlaybackAndRecording:
            StopPlayback();
            if (g_Playback.RecordingActive) StopRecording();
            SpeakText("Scheduled event ended");
            break;
        case StopPlaybackOnly:
            StopPlayback();
            SpeakText("Scheduled playback ended");
            break;
        case StopRecordingOnly:
            if (!g_Playback.RecordingActive) break;
            StopRecording();
            SpeakText("Scheduled recording ended");
            break;
        default: break;
    }
}

}  // namespace

void CheckScheduledEvents() {
    if (g_Scheduler.CarryingOut || g_Playback.TrackChangeLock) return;
    ScheduleClock& clock = CurrentScheduleClock();
    // Read again before each event: one switched off or removed while an
    // earlier one ran must not fire. The first count bounds the walk, and an
    // event carried out in this tick is never carried out again in it, even
    // when the database could not store that it ran.
    const size_t count = GetDueScheduledEvents(clock.Now()).size();
    std::set<int32_t> carriedOut;
    for (size_t i = 0; i < count; ++i) {
        const int64_t now = clock.Now();
        const std::vector<ScheduledEvent> due = GetDueScheduledEvents(now);
        const auto next = std::find_if(due.begin(), due.end(),
                                       [&](const ScheduledEvent& event) { return carriedOut.count(event.id) == 0; });
        if (next == due.end()) break;
        carriedOut.insert(next->id);
        CarryOut(clock, *next, now);
    }
}

void EndScheduledEvent() {
    ScheduleClock& clock = CurrentScheduleClock();
    if (g_Scheduler.CarryingOut || g_Playback.TrackChangeLock) {
        clock.ArmEndTimer(kEndRetryMs);
        return;
    }
    if (g_Scheduler.EndRestMs > 0) {
        clock.ArmEndTimer(TakeTimerPiece(g_Scheduler.EndRestMs));
        return;
    }
    if (g_Scheduler.MutedBySchedule) {
        g_Scheduler.MutedBySchedule = false;
        SetMuted(false);
    }
    StopByAction();
}
