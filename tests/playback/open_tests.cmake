# Opening files and URLs: in-process over the null output, with servers on
# 127.0.0.1 (inside the test, and an HTTPS one with a self-signed
# certificate started by tls_server.py as a CTest fixture).
set(CORVANTA_OPEN_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures/open)
corvanta_make_fixtures(corvanta_open_fixtures
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/make_open_fixtures.sh
  DIR ${CORVANTA_OPEN_FIXTURE_DIR}
  OUTPUTS tone.mp3 tone.aac hls/playlist.m3u8
  COMMENT "Making the stream fixtures of the open tests")

set(CORVANTA_TLS_SERVER_DIR ${CMAKE_BINARY_DIR}/tests/tls-server)
add_test(NAME open_tls_server_start
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tls_server.py start ${CORVANTA_TLS_SERVER_DIR}
          ${CORVANTA_OPEN_FIXTURE_DIR}/tone.mp3)
add_test(NAME open_tls_server_stop
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tls_server.py stop ${CORVANTA_TLS_SERVER_DIR})
set_tests_properties(open_tls_server_start PROPERTIES FIXTURES_SETUP open_tls_server)
set_tests_properties(open_tls_server_stop PROPERTIES FIXTURES_CLEANUP open_tls_server)

# The HTTP server on 127.0.0.1, also for the stations of other tests.
add_library(corvanta_local_server STATIC local_server.cpp)
target_include_directories(corvanta_local_server PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvanta_local_server PUBLIC ws2_32)

add_library(corvanta_open_test_support STATIC open_test_support.cpp)
target_link_libraries(corvanta_open_test_support PUBLIC corvanta_playback corvanta_audio_fixtures
                      corvanta_local_server crypt32)

corvanta_add_test(playback_open_tests
  SOURCES open_file_test.cpp open_url_test.cpp open_ftp_test.cpp entry_stream_test.cpp
  LIBS corvanta_open_test_support corvanta_shell corvanta_storage corvanta_tls_server
  FIXTURES_REQUIRED open_tls_server)
add_dependencies(playback_open_tests corvanta_open_fixtures corvanta_audio_plugins)

# The three web clients (a directory request, the Data API request, an
# audio stream) at their shared edges, against the HTTPS server's routes.
corvanta_add_test(web_clients_tests
  SOURCES web_clients_test.cpp
  LIBS corvanta_open_test_support corvanta_shell corvanta_storage corvanta_tls_server
  FIXTURES_REQUIRED open_tls_server
  RESOURCE_LOCK tls_server_routes)
add_dependencies(web_clients_tests corvanta_open_fixtures corvanta_audio_plugins)
