/* Ids of the dialog templates and their controls. Plain #defines: the
   resource script includes this file too. */
#ifndef CORVANTA_RESOURCES_DIALOG_IDS_H
#define CORVANTA_RESOURCES_DIALOG_IDS_H

/* Playlist Manager */
#define IDD_PLAYLIST_MANAGER 930
#define IDC_PLAYLIST_LIST 931

/* One global hotkey: its action and its key combination */
#define IDD_HOTKEY 600
#define IDC_HOTKEY_KEY 601
#define IDC_HOTKEY_ACTION 602

/* Open URL */
#define IDD_OPEN_URL 650
#define IDC_OPEN_URL_ADDRESS 651

/* Jump to Time */
#define IDD_JUMP_TO_TIME 660
#define IDC_JUMP_TIME 661

/* The read-only viewer of one information text */
#define IDD_TAG_TEXT 910
#define IDC_TAG_TEXT 911

/* Options, File Types page */
#define IDC_ASSOC_MP3 520
#define IDC_ASSOC_WAV 521
#define IDC_ASSOC_OGG 522
#define IDC_ASSOC_FLAC 523
#define IDC_ASSOC_M4A 524
#define IDC_ASSOC_WMA 525
#define IDC_ASSOC_AAC 526
#define IDC_ASSOC_OPUS 527
#define IDC_ASSOC_AIFF 528
#define IDC_ASSOC_APE 529
#define IDC_ASSOC_WV 530
#define IDC_ASSOC_M3U 534
#define IDC_ASSOC_M3U8 535
#define IDC_ASSOC_PLS 536
#define IDC_ASSOC_MID 537
#define IDC_ASSOC_MIDI 538

#endif
