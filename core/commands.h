/* The one set of command ids. The menu, the accelerator keys, the tray menu,
   the global hotkeys and the end-of-stream callback all produce these as
   WM_COMMAND ids, and the main window dispatches each to the subsystem that
   owns the action. Ids outside this set are ignored.

   Plain #defines: the resource script includes this file too. */
#ifndef CORVANTA_CORE_COMMANDS_H
#define CORVANTA_CORE_COMMANDS_H

/* File menu and windows */
#define CMD_OPEN 101
#define CMD_EXIT 102
#define CMD_OPTIONS 103
#define CMD_OPEN_URL 104
#define CMD_YOUTUBE 105
#define CMD_HIDE_TO_TRAY 106
#define CMD_RADIO 107
#define CMD_SCHEDULE 108
#define CMD_LOADED_PLUGINS 109
#define CMD_ADD_FOLDER 110
#define CMD_PLAYLIST 111

/* Transport */
#define CMD_PLAY_PAUSE 201
#define CMD_STOP 202
#define CMD_PREVIOUS 203
#define CMD_NEXT 204
#define CMD_SEEK_BACKWARD 205
#define CMD_SEEK_FORWARD 206
#define CMD_VOLUME_UP 207
#define CMD_VOLUME_DOWN 208
#define CMD_SPEAK_ELAPSED 209
#define CMD_SPEAK_REMAINING 210
#define CMD_SPEAK_TOTAL 211
#define CMD_PLAY 212
#define CMD_PAUSE 213
#define CMD_SPEAK_NOW_PLAYING 214
#define CMD_SHUFFLE 215
#define CMD_BEGINNING 216
#define CMD_JUMP_TO_TIME 217
#define CMD_MUTE 218
#define CMD_PREVIOUS_SEEK_AMOUNT 220
#define CMD_NEXT_SEEK_AMOUNT 221

/* Effect parameters */
#define CMD_PREVIOUS_EFFECT 230
#define CMD_NEXT_EFFECT 231
#define CMD_INCREASE_EFFECT 232
#define CMD_DECREASE_EFFECT 233
#define CMD_RESET_EFFECT 234
#define CMD_TOGGLE_CYCLE_VOLUME 240
#define CMD_TOGGLE_CYCLE_PITCH 241
#define CMD_TOGGLE_CYCLE_TEMPO 242
#define CMD_TOGGLE_CYCLE_RATE 243
#define CMD_TOGGLE_REVERB 244
#define CMD_TOGGLE_ECHO 245
#define CMD_TOGGLE_EQ 246
#define CMD_TOGGLE_COMPRESSOR 247
#define CMD_TOGGLE_STEREO_WIDTH 248
#define CMD_TOGGLE_CENTER_CANCEL 249
#define CMD_SPEAK_SEEK_AMOUNT 250

/* Spoken information (digit keys) */
#define CMD_SPEAK_LOCATION 260
#define CMD_SPEAK_TITLE 261
#define CMD_SPEAK_ARTIST 262
#define CMD_SPEAK_ALBUM 263
#define CMD_SPEAK_YEAR 264
#define CMD_SPEAK_TRACK_NUMBER 265
#define CMD_SPEAK_GENRE 266
#define CMD_SPEAK_COMMENT 267
#define CMD_SPEAK_STREAM_INFO 268
#define CMD_SPEAK_DURATION 269

/* Information dialogs (Shift with a digit key) */
#define CMD_SHOW_TITLE 270
#define CMD_SHOW_ARTIST 271
#define CMD_SHOW_ALBUM 272
#define CMD_SHOW_YEAR 273
#define CMD_SHOW_TRACK 274
#define CMD_SHOW_GENRE 275
#define CMD_SHOW_COMMENT 276
#define CMD_SHOW_BITRATE 277
#define CMD_SHOW_DURATION 278
#define CMD_SHOW_FILENAME 279

/* Tray */
#define CMD_RESTORE_WINDOW 700
#define CMD_TRAY_EXIT 701
#define CMD_TOGGLE_WINDOW 702

/* Bookmarks and recording */
#define CMD_ADD_BOOKMARK 800
#define CMD_BOOKMARKS 801
#define CMD_TOGGLE_RECORDING 820

/* Messages the main window posts to itself or receives from callbacks and
   the tray icon; each is posted with wParam 0. */
#define WM_USER_SPEAK (WM_USER + 1)
#define WM_USER_STREAM_META (WM_USER + 3)
#define WM_USER_TRAY (WM_USER + 10) /* lParam: the mouse message */

/* Timers of the main window */
#define TIMER_STATUS 400        /* 250 ms, status bar refresh */
#define TIMER_PENDING_FILES 401 /* 300 ms one-shot, hand-over batch */
#define TIMER_SCHEDULER 402     /* 60 s, scheduled events */
#define TIMER_SCHEDULED_END 403 /* end of a running scheduled event */

/* Resources */
#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 300

#endif
