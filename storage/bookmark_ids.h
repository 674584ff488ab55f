// Ids of the Bookmarks dialog's template and controls, shared by the
// resource script and the dialog code.
#pragma once

#define IDD_BOOKMARKS 810
#define IDC_BOOKMARK_LIST 811
#define IDC_BOOKMARK_FILTER 812
