// The shared services every feature folder calls: the command ids and the
// program's own messages, the shell record with the main window, the speech
// mailbox and the text utilities. This folder includes nothing of the
// features; it sits on the platform layers alone.
#pragma once

#include "core/commands.h"
#include "core/shell_state.h"
#include "core/speech.h"
#include "core/startup_trace.h"
#include "core/text_utils.h"
