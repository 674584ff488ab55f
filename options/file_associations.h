// The program as the current user's player of sixteen file types: each
// extension's key under HKEY_CURRENT_USER\Software\Classes names the ProgID
// "Corvanta.AudioFile", whose open command starts this program with the
// file. Nothing is written for all users, so no elevation is needed; the
// Options dialog's File Types page reads and sets the rows.
#pragma once

#include <windows.h>

#include <string>

// One extension (with its leading dot) and its check box on the File Types page.
struct FileTypeAssociation {
    const wchar_t* extension;
    int checkboxId;
};

extern const FileTypeAssociation FileTypeTable[16];

// True when the current user's key of the extension names the ProgID as its
// default value (a REG_SZ, case-sensitive). The machine's classes are never
// looked at: a type associated for all users only is not the user's choice.
bool IsExtensionAssociated(const wchar_t* extension);

// Makes the program the extension's player (the ProgID, its description and
// its open command naming the running program, written again each time so
// they follow a moved program), or gives the extension up: only the default
// value naming the ProgID goes, and the extension's key only when nothing
// else is left in it. True when the extension is afterwards in the state
// asked for. The shell is told of every change.
bool SetExtensionAssociation(const wchar_t* extension, bool associate);

// The same over any classes key (HKEY_CURRENT_USER\Software\Classes for the
// two above) and a given program path, so tests can name both. With an
// empty program path nothing is written.
bool IsExtensionAssociatedIn(HKEY classes, const wchar_t* extension);
bool SetExtensionAssociationIn(HKEY classes, const wchar_t* extension, bool associate,
                               const std::wstring& programPath);
