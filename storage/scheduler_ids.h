// Ids of the Scheduler and Add Scheduled Event dialogs' templates and
// controls, shared by the resource script and the dialog code.
#pragma once

#define IDD_SCHEDULER 870
#define IDC_SCHEDULE_LIST 871
#define IDC_SCHEDULE_ADD 872

#define IDD_ADD_SCHEDULED_EVENT 880
#define IDC_SCHEDULE_NAME 881
#define IDC_SCHEDULE_ACTION 882
#define IDC_SCHEDULE_SOURCE 883
#define IDC_SCHEDULE_FILE 884
#define IDC_SCHEDULE_BROWSE 885
#define IDC_SCHEDULE_RADIO 886
#define IDC_SCHEDULE_DATE 887
#define IDC_SCHEDULE_TIME 888
#define IDC_SCHEDULE_REPEAT 889
#define IDC_SCHEDULE_ENABLED 890
#define IDC_SCHEDULE_DURATION 891
#define IDC_SCHEDULE_STOP 892
#define IDC_SCHEDULE_FILE_LABEL 893
#define IDC_SCHEDULE_RADIO_LABEL 894
