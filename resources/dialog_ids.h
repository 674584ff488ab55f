/* Ids of the dialog templates and their controls. Plain #defines: the
   resource script includes this file too. */
#ifndef CORVANTA_RESOURCES_DIALOG_IDS_H
#define CORVANTA_RESOURCES_DIALOG_IDS_H

/* Playlist Manager */
#define IDD_PLAYLIST_MANAGER      930
#define IDC_PLAYLIST_LIST         931

#endif
