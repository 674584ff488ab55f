/* The keys of the accelerator table: one line per command that has a key,
   giving its modifiers and key. The resource script builds the accelerator
   table (resource 300) and the shortcut texts of the menu (resource 100) from
   these same lines, so a menu item can only show the key that runs it.

   Modifiers: KM_NONE, KM_CTRL, KM_SHIFT, KM_CTRL_SHIFT.
   Keys: KEY_<name>, each the virtual key and the text the menu shows. */
#ifndef CORVANTA_RESOURCES_KEYS_H
#define CORVANTA_RESOURCES_KEYS_H

#define KEYS_CMD_OPEN KM_CTRL, KEY_O
#define KEYS_CMD_ADD_FOLDER KM_CTRL_SHIFT, KEY_O
#define KEYS_CMD_PLAYLIST KM_CTRL, KEY_P
#define KEYS_CMD_OPEN_URL KM_CTRL, KEY_U
#define KEYS_CMD_YOUTUBE KM_CTRL, KEY_Y
#define KEYS_CMD_RADIO KM_CTRL, KEY_R
#define KEYS_CMD_SCHEDULE KM_CTRL, KEY_S
#define KEYS_CMD_HIDE_TO_TRAY KM_CTRL, KEY_H
#define KEYS_CMD_OPTIONS KM_CTRL, KEY_COMMA

#define KEYS_CMD_PLAY KM_NONE, KEY_X
#define KEYS_CMD_PAUSE KM_NONE, KEY_C
#define KEYS_CMD_PLAY_PAUSE KM_NONE, KEY_SPACE
#define KEYS_CMD_STOP KM_NONE, KEY_V
#define KEYS_CMD_PREVIOUS KM_NONE, KEY_Z
#define KEYS_CMD_NEXT KM_NONE, KEY_B
#define KEYS_CMD_SHUFFLE KM_NONE, KEY_H
#define KEYS_CMD_SEEK_BACKWARD KM_NONE, KEY_LEFT
#define KEYS_CMD_SEEK_FORWARD KM_NONE, KEY_RIGHT
#define KEYS_CMD_BEGINNING KM_NONE, KEY_HOME
#define KEYS_CMD_JUMP_TO_TIME KM_NONE, KEY_J
#define KEYS_CMD_VOLUME_UP KM_CTRL, KEY_UP
#define KEYS_CMD_VOLUME_DOWN KM_CTRL, KEY_DOWN
#define KEYS_CMD_MUTE KM_NONE, KEY_U
#define KEYS_CMD_SPEAK_ELAPSED KM_CTRL_SHIFT, KEY_E
#define KEYS_CMD_SPEAK_REMAINING KM_CTRL_SHIFT, KEY_R
#define KEYS_CMD_SPEAK_TOTAL KM_CTRL_SHIFT, KEY_T
#define KEYS_CMD_PREVIOUS_SEEK_AMOUNT KM_NONE, KEY_COMMA
#define KEYS_CMD_NEXT_SEEK_AMOUNT KM_NONE, KEY_PERIOD

#define KEYS_CMD_PREVIOUS_EFFECT KM_NONE, KEY_LBRACKET
#define KEYS_CMD_NEXT_EFFECT KM_NONE, KEY_RBRACKET
#define KEYS_CMD_INCREASE_EFFECT KM_NONE, KEY_UP
#define KEYS_CMD_DECREASE_EFFECT KM_NONE, KEY_DOWN
#define KEYS_CMD_RESET_EFFECT KM_NONE, KEY_BACK

#define KEYS_CMD_SPEAK_LOCATION KM_NONE, KEY_0
#define KEYS_CMD_SPEAK_TITLE KM_NONE, KEY_1
#define KEYS_CMD_SPEAK_ARTIST KM_NONE, KEY_2
#define KEYS_CMD_SPEAK_ALBUM KM_NONE, KEY_3
#define KEYS_CMD_SPEAK_YEAR KM_NONE, KEY_4
#define KEYS_CMD_SPEAK_TRACK_NUMBER KM_NONE, KEY_5
#define KEYS_CMD_SPEAK_GENRE KM_NONE, KEY_6
#define KEYS_CMD_SPEAK_COMMENT KM_NONE, KEY_7
#define KEYS_CMD_SPEAK_STREAM_INFO KM_NONE, KEY_8
#define KEYS_CMD_SPEAK_DURATION KM_NONE, KEY_9

#define KEYS_CMD_SHOW_TITLE KM_SHIFT, KEY_1
#define KEYS_CMD_SHOW_ARTIST KM_SHIFT, KEY_2
#define KEYS_CMD_SHOW_ALBUM KM_SHIFT, KEY_3
#define KEYS_CMD_SHOW_YEAR KM_SHIFT, KEY_4
#define KEYS_CMD_SHOW_TRACK KM_SHIFT, KEY_5
#define KEYS_CMD_SHOW_GENRE KM_SHIFT, KEY_6
#define KEYS_CMD_SHOW_COMMENT KM_SHIFT, KEY_7
#define KEYS_CMD_SHOW_BITRATE KM_SHIFT, KEY_8
#define KEYS_CMD_SHOW_DURATION KM_SHIFT, KEY_9
#define KEYS_CMD_SHOW_FILENAME KM_SHIFT, KEY_0

#define KEYS_CMD_ADD_BOOKMARK KM_NONE, KEY_M
#define KEYS_CMD_BOOKMARKS KM_CTRL, KEY_M
#define KEYS_CMD_TOGGLE_RECORDING KM_NONE, KEY_R

/* Virtual keys and their menu texts. */
#define KEY_B 0x42, "B"
#define KEY_C 0x43, "C"
#define KEY_E 0x45, "E"
#define KEY_H 0x48, "H"
#define KEY_J 0x4A, "J"
#define KEY_M 0x4D, "M"
#define KEY_O 0x4F, "O"
#define KEY_P 0x50, "P"
#define KEY_R 0x52, "R"
#define KEY_S 0x53, "S"
#define KEY_T 0x54, "T"
#define KEY_U 0x55, "U"
#define KEY_V 0x56, "V"
#define KEY_X 0x58, "X"
#define KEY_Y 0x59, "Y"
#define KEY_Z 0x5A, "Z"
#define KEY_0 0x30, "0"
#define KEY_1 0x31, "1"
#define KEY_2 0x32, "2"
#define KEY_3 0x33, "3"
#define KEY_4 0x34, "4"
#define KEY_5 0x35, "5"
#define KEY_6 0x36, "6"
#define KEY_7 0x37, "7"
#define KEY_8 0x38, "8"
#define KEY_9 0x39, "9"
#define KEY_SPACE 0x20, "Space"
#define KEY_BACK 0x08, "Backspace"
#define KEY_HOME 0x24, "Home"
#define KEY_LEFT 0x25, "Left"
#define KEY_UP 0x26, "Up"
#define KEY_RIGHT 0x27, "Right"
#define KEY_DOWN 0x28, "Down"
#define KEY_COMMA 0xBC, ","    /* VK_OEM_COMMA */
#define KEY_PERIOD 0xBE, "."   /* VK_OEM_PERIOD */
#define KEY_LBRACKET 0xDB, "[" /* VK_OEM_4 */
#define KEY_RBRACKET 0xDD, "]" /* VK_OEM_6 */

/* Modifiers as accelerator flags and as menu text. */
#define KM_RC_KM_NONE
#define KM_RC_KM_CTRL , CONTROL
#define KM_RC_KM_SHIFT , SHIFT
#define KM_RC_KM_CTRL_SHIFT , CONTROL, SHIFT
#define KM_TEXT_KM_NONE ""
#define KM_TEXT_KM_CTRL "Ctrl+"
#define KM_TEXT_KM_SHIFT "Shift+"
#define KM_TEXT_KM_CTRL_SHIFT "Ctrl+Shift+"

/* ACCELERATOR(CMD_X): the accelerator table line of a command.
   SHORTCUT(CMD_X): "\t" and the key's text, for the command's menu item. */
#define ACCELERATOR(cmd) ACCELERATOR_LINE(cmd, KEYS_##cmd)
#define ACCELERATOR_LINE(id, keys) ACCELERATOR_LINE_(id, keys)
#define ACCELERATOR_LINE_(id, mods, vk, text) vk, id, VIRTKEY KM_RC_##mods
#define SHORTCUT(cmd) SHORTCUT_TEXT(KEYS_##cmd)
#define SHORTCUT_TEXT(keys) SHORTCUT_TEXT_(keys)
#define SHORTCUT_TEXT_(mods, vk, text) "\t" KM_TEXT_##mods text

#endif
