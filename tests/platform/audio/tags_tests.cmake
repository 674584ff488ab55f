# Tests of the tag blocks and the format plug-ins. Included by this folder's
# CMakeLists.txt. The tagged fixtures are made at build time by Debian's
# encoders (sox, lame, oggenc, flac, opusenc, ffmpeg) into the build tree.
set(CORVANTA_TAG_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures/tags)
corvanta_make_fixtures(corvanta_tag_fixtures
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_tag_fixtures.sh
  DIR ${CORVANTA_TAG_FIXTURE_DIR}
  OUTPUTS sine.wav id3v23.mp3 id3v1.mp3 id3v24.mp3 chapters.ogg chapters.flac tags.opus tags.m4a tags.wv tags.wma
          info.wav
  COMMENT "Making the tagged audio fixtures")

corvanta_add_test(audio_tags_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tags_readers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_plugins_test.cpp
  LIBS corvanta_audio corvanta_trackinfo corvanta_e2e)
add_dependencies(audio_tags_tests corvanta_tag_fixtures corvanta_audio_plugins)
