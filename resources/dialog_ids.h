/* Ids of the dialog templates and their controls. Plain #defines: the
   resource script includes this file too. */
#ifndef CORVANTA_RESOURCES_DIALOG_IDS_H
#define CORVANTA_RESOURCES_DIALOG_IDS_H

/* Playlist Manager */
#define IDD_PLAYLIST_MANAGER 930
#define IDC_PLAYLIST_LIST 931

/* Internet Radio: the Favorites and Search pages, and the labels of ours
   that name the lists, the search field and the hints of each page */
#define IDD_INTERNET_RADIO 850
#define IDC_RADIO_TABS 851
#define IDC_RADIO_FAVORITES 852
#define IDC_RADIO_ADD 853
#define IDC_RADIO_IMPORT 854
#define IDC_RADIO_SEARCH_TEXT 855
#define IDC_RADIO_SEARCH 856
#define IDC_RADIO_RESULTS 857
#define IDC_RADIO_ADD_TO_FAVORITES 858
#define IDC_RADIO_SOURCE 859
#define IDC_RADIO_FAVORITES_LABEL 863
#define IDC_RADIO_FAVORITES_HINT 864
#define IDC_RADIO_SOURCE_LABEL 865
#define IDC_RADIO_SEARCH_TEXT_LABEL 866
#define IDC_RADIO_RESULTS_LABEL 867
#define IDC_RADIO_RESULTS_HINT 868

/* Add Radio Station */
#define IDD_ADD_STATION 860
#define IDC_STATION_NAME 861
#define IDC_STATION_URL 862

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

/* Options: the frame and the pages Playback, Recording, Speech, Movement
   and the File Types page's intro (its check boxes follow). Every label has
   an id of its own (1000 + 10 x page + n), so the page switch shows and
   hides it with its page. */
#define IDD_OPTIONS 500
#define IDC_OPTIONS_TABS 501
#define IDC_OUTPUT_DEVICE 502
#define IDC_ALLOW_AMPLIFY 503
#define IDC_REMEMBER_STATE 504
#define IDC_REMEMBER_POSITION 505
#define IDC_VOLUME_STEP 506
#define IDC_SHOW_TITLE 507
#define IDC_SEEK_1_SECOND 510
#define IDC_SEEK_5_SECONDS 511
#define IDC_SEEK_10_SECONDS 512
#define IDC_SEEK_30_SECONDS 513
#define IDC_SEEK_1_MINUTE 514
#define IDC_SEEK_5_MINUTES 515
#define IDC_SEEK_10_MINUTES 516
#define IDC_SEEK_1_TRACK 517
#define IDC_SEEK_5_TRACKS 518
#define IDC_SEEK_10_TRACKS 519
#define IDC_BRING_TO_FRONT 531
#define IDC_LOAD_FOLDER 532
#define IDC_MINIMIZE_TO_TRAY 539
#define IDC_RECORDING_FOLDER 830
#define IDC_RECORDING_BROWSE 831
#define IDC_RECORDING_TEMPLATE 832
#define IDC_RECORDING_FORMAT 833
#define IDC_RECORDING_BITRATE 834
#define IDC_SPEAK_TRACK_CHANGE 840
#define IDC_SPEAK_VOLUME 841
#define IDC_SPEAK_EFFECT 842
#define IDC_SEEK_CHAPTER 900
#define IDC_OUTPUT_DEVICE_LABEL 1000
#define IDC_REMEMBER_POSITION_LABEL 1001
#define IDC_VOLUME_STEP_LABEL 1002
#define IDC_RECORDING_INTRO 1010
#define IDC_RECORDING_FOLDER_LABEL 1011
#define IDC_RECORDING_TEMPLATE_LABEL 1012
#define IDC_RECORDING_TEMPLATE_HINT 1013
#define IDC_RECORDING_FORMAT_LABEL 1014
#define IDC_RECORDING_BITRATE_LABEL 1015
#define IDC_RECORDING_BITRATE_HINT 1016
#define IDC_SPEECH_INTRO 1020
#define IDC_MOVEMENT_INTRO 1030
#define IDC_FILE_TYPES_INTRO 1040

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

/* YouTube */
#define IDD_YOUTUBE 750
#define IDC_YOUTUBE_QUERY 751
#define IDC_YOUTUBE_RESULTS 752
#define IDC_YOUTUBE_LOAD_MORE 753

#endif
