// The scheduler: Ctrl+S lists the scheduled events (Enter switches one on
// or off, Delete removes it) and adds new ones; while the player runs,
// TIMER_SCHEDULER carries out the events that are due and
// TIMER_SCHEDULED_END stops what a fired event started once its duration
// is over. Events run only while the player runs. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "storage/database.h"
#include "storage/scheduler_ids.h"

struct SchedulerState {
    // What list 871 of the open Scheduler dialog shows: line i is element i.
    std::vector<ScheduledEvent> ScheduledEvents;
    // The stop action of the event that last armed TIMER_SCHEDULED_END; it
    // keeps its value after that event has ended.
    int32_t RunningStopAction = StopPlaybackAndRecording;
    // True while a Record event keeps the output muted that it muted itself.
    bool MutedBySchedule = false;
    // Milliseconds of the running duration still to wait after the timer
    // piece that is armed.
    uint64_t EndRestMs = 0;
    // True while an event is carried out: the error boxes of an open or a
    // recording run message loops that deliver the scheduler's timers.
    bool CarryingOut = false;
    // The list's own procedure, while the dialog has replaced it.
    WNDPROC PreviousListProc = nullptr;
};

extern SchedulerState g_Scheduler;

// TIMER_SCHEDULER: carries out the due events one at a time, earliest
// first, each marked as run and moved to its next time (a Once event is
// switched off). Returns at once while an event or a track change is under
// way; the events stay due for the next tick.
void CheckScheduledEvents();
// TIMER_SCHEDULED_END, after its KillTimer: arms the next piece of a
// duration longer than one timer can wait; at the last, lifts the mute a
// Record event made and stops by RunningStopAction.
void EndScheduledEvent();

// CMD_SCHEDULE: runs dialog IDD_SCHEDULER on the main window.
void ShowSchedulerDialog();
INT_PTR CALLBACK SchedulerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Replaces the procedure of list 871 while the dialog exists, so that the
// list claims Enter, Delete and Escape.
LRESULT CALLBACK ScheduleListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// ScheduledEvents read again and shown in list 871; no line selected.
void ReloadScheduleList(HWND dialog);
// Dialog IDD_ADD_SCHEDULED_EVENT: ends with 1 after the insert, 2 on Cancel.
INT_PTR CALLBACK AddScheduledEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the file row or the radio row of the Add dialog by its source.
void UpdateScheduleSourceControls(HWND dialog);
