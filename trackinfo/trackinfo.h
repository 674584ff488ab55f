// Track information of the playing channel: tag fields, the stream title
// and station of an internet stream, and the raw tag blocks for readers
// that need them (ID3v1 record, chapters).
//
// Channels are the audio library's 32-bit handles; pass the tag channel
// (the source stream when there is one, otherwise the playback stream).
// Every function is a pure lookup: it changes nothing and reports nothing.
#pragma once

#include <cstdint>
#include <string>

#include "trackinfo/id3_tags.h"
#include "trackinfo/tag_lookup.h"
#include "trackinfo/tag_text.h"

// A field as UTF-8 ("TITLE", "ARTIST", "ALBUM", "DATE", "YEAR",
// "TRACKNUMBER", "TRACK", "GENRE", "COMMENT", "DESCRIPTION"), searched in
// the channel's tag blocks in their fixed order; empty when not found or
// when channel is 0.
std::string GetTag(uint32_t channel, const char* name);

// The current title of an internet stream from its ICY metadata, as
// "Artist - Title" where both parts can be told apart; empty without one.
std::string GetStreamTitle(uint32_t channel);

// The icy-name header of a stream; empty when none.
std::string GetStationName(uint32_t channel);

// The icy-br header of a stream in kbps; 0 when none.
int GetIcyBitrate(uint32_t channel);

// One tag block of the channel with its real length; data is null when the
// channel is 0 or has no such block. Valid while the channel lives.
TagBlockView GetTagBlock(uint32_t channel, TagBlockKind kind);
