# Helpers shared by every folder's CMakeLists.

# The main of every test executable: a crash ends it with a non-zero code.
# It also owns each test program's scratch folder.
add_library(corvanta_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/../tests/support/test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/support/scratch_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/support/stack_trace.cpp)
target_include_directories(corvanta_test_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(corvanta_test_main PUBLIC gtest)

# A GoogleTest executable run under Wine by CTest. Tests are discovered
# when CTest runs, so discovery also goes through the Wine runner.
# RESOURCE_LOCK names a resource the tests may not share with other tests
# holding the same lock (for example corvanta_instance: tests that start
# corvanta.exe, whose single-instance mutex the whole Wine session shares).
# It may name several, each then held.
# FIXTURES_REQUIRED names CTest fixtures (a test server, say) the tests need.
# ENVIRONMENT lists NAME=value pairs set for these tests alone (the Wine
# runner takes CORVANTA_WINEPREFIX and WINEDLLOVERRIDES from there).
function(corvanta_add_test name)
  cmake_parse_arguments(T "" "FIXTURES_REQUIRED" "SOURCES;LIBS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
  set(T_PROPERTIES TIMEOUT 300)
  list(LENGTH T_RESOURCE_LOCK lockCount)
  if(lockCount EQUAL 1)
    list(APPEND T_PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(T_FIXTURES_REQUIRED)
    list(APPEND T_PROPERTIES FIXTURES_REQUIRED ${T_FIXTURES_REQUIRED})
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_ENVIRONMENT)
    # A test property cannot carry a list through the discovery script, so
    # the pairs go in front of the Wine runner, for the tests and their
    # discovery alike.
    get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${T_ENVIRONMENT} ${emulator})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest corvanta_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${T_PROPERTIES})
  # Several locks do not pass through the discovery's properties as one
  # list; a script run after it sets them on the tests it found.
  if(lockCount GREATER 1)
    set(lockScript ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${lockScript}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${T_RESOURCE_LOCK}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lockScript})
  endif()
endfunction()

# Test files made at build time by a shell script (with Debian's encoders):
# runs "sh SCRIPT DIR ARGS..." whenever the script or a file of DEPENDS
# changes, to make OUTPUTS (names relative to DIR), and adds target, which
# the tests that read the files depend on.
function(corvanta_make_fixtures target)
  cmake_parse_arguments(F "" "SCRIPT;DIR;COMMENT" "OUTPUTS;ARGS;DEPENDS" ${ARGN})
  list(TRANSFORM F_OUTPUTS PREPEND ${F_DIR}/ OUTPUT_VARIABLE outputs)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND sh ${F_SCRIPT} ${F_DIR} ${F_ARGS}
    DEPENDS ${F_SCRIPT} ${F_DEPENDS}
    COMMENT ${F_COMMENT}
    VERBATIM)
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
