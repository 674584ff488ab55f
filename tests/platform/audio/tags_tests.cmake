# Tests of the tag blocks and the format plug-ins. Included by this folder's
# CMakeLists.txt. The tagged fixtures are made at build time by Debian's
# encoders (sox, lame, oggenc, flac, opusenc, ffmpeg) into the build tree.
set(CORVANTA_TAG_FIXTURE_NAMES
  sine.wav id3v23.mp3 id3v1.mp3 id3v24.mp3 chapters.ogg chapters.flac tags.opus
  tags.m4a tags.wv tags.wma info.wav)
set(CORVANTA_TAG_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures/tags)
list(TRANSFORM CORVANTA_TAG_FIXTURE_NAMES PREPEND ${CORVANTA_TAG_FIXTURE_DIR}/
     OUTPUT_VARIABLE CORVANTA_TAG_FIXTURES)
add_custom_command(
  OUTPUT ${CORVANTA_TAG_FIXTURES}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_tag_fixtures.sh ${CORVANTA_TAG_FIXTURE_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_tag_fixtures.sh
  COMMENT "Making the tagged audio fixtures"
  VERBATIM)
add_custom_target(corvanta_tag_fixtures DEPENDS ${CORVANTA_TAG_FIXTURES})

corvanta_add_test(audio_tags_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tags_readers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_plugins_test.cpp
  LIBS corvanta_audio corvanta_trackinfo corvanta_e2e)
add_dependencies(audio_tags_tests corvanta_tag_fixtures corvanta_audio_plugins)
