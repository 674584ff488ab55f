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

#endif
