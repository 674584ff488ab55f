// Readers of the text tag blocks an audio channel offers: list blocks of
// "KEY=value" strings, header blocks of response header lines, and ICY
// metadata strings; and the stream-title parsers. Pure code over
// (pointer, length) buffers: nothing is read past length, whether or not
// the block carries its terminators.
#pragma once

#include <cstddef>
#include <string>

// The value of the first "key=value" entry of a list block whose key is
// name (ASCII case ignored; the "=" must follow the name at once). The
// first such entry decides, even when its value is empty.
std::string FindTagValue(const void* block, size_t length, const char* name);

// The value of the first header line "name: value" of a header block
// (ASCII case ignored), blanks after the colon skipped, up to the end of
// the line. A string of the block may hold several lines.
std::string GetHeaderValue(const void* block, size_t length, const char* name);

// The value of the field name in an ICY metadata string such as
// StreamTitle='Artist - Title';StreamUrl='';  (double quotes accepted too).
std::string GetMetaField(const void* meta, size_t length, const char* name);

// Splits a stream title into artist and title: the structured forms first,
// then "Artist - Title", otherwise the whole text is the title.
void SplitStreamTitle(const std::string& text, std::string& artist, std::string& title);

// The structured forms of a stream title:  Artist - text="Title" ...  and
//  title="Title" artist="Artist" ... ; sets nothing for other texts.
void ParseStreamTitleFields(const std::string& text, std::string& artist, std::string& title);

// The leading decimal integer of text (white space skipped, optional sign),
// 0 when there is none; values beyond the int range are clamped to it.
int ParseLeadingInt(const std::string& text);
