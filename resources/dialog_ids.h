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

/* YouTube */
#define IDD_YOUTUBE 750
#define IDC_YOUTUBE_QUERY 751
#define IDC_YOUTUBE_RESULTS 752
#define IDC_YOUTUBE_LOAD_MORE 753

#endif
