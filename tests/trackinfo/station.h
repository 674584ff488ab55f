// "Radio One", a station on 127.0.0.1 for the stream tests of the track
// information: the open tests' MP3 over and over with ICY headers (name,
// genre, bitrate 128) and metadata blocks. At "/radio" the first block
// carries the title "Early Bird - Dawn" and the 40th "Late Owl - Dusk"; at
// kPlainStreamPath the same sound comes as plain HTTP without any ICY
// header or metadata; at kFlacStreamPath the end-to-end tests' tagged FLAC
// comes with the ICY headers; at any other path no metadata block carries
// a title.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <string>

#include "tests/playback/local_server.h"

constexpr const char* kPlainStreamPath = "/live/stream.mp3";
constexpr const char* kFlacStreamPath = "/flac";

void ServeStation(LocalServer& server, SOCKET client, const std::string& request);
// The same, with the second title held past the 40th block until the cue
// is set.
void ServeCuedStation(LocalServer& server, SOCKET client, const std::string& request,
                      const std::atomic<bool>& secondTitleCue);
