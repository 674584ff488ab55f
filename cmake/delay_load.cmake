# System DLLs bound on first use instead of at process start. Loading
# Secur32.dll starts every security provider (Kerberos and NTLM among them
# under Wine), which costs the start-up several milliseconds for a library
# needed only at the first https request; the common dialogs bring the
# print spooler's DLLs, needed only when an Open dialog shows; the
# certificate library is needed at the first https request or the first
# protected key, the random source (which starts its own crypto library
# under Wine) when FFmpeg first asks for a seed, the sockets at the first
# network request, the automation library when speech first goes to a
# screen reader's automation object, and the shell (with shcore and shlwapi
# behind it) at the first dropped file, folder dialog or tray icon. The import library is made at
# configure time from our list of the calls used; mingw-w64's runtime holds
# the loader (__delayLoadHelper2). Linked by path, not as a target: a path
# may stand in a link line more than once, after every static library that
# needs it, where a target is placed once.
function(corvanta_delay_import variable def)
  get_filename_component(name ${def} NAME_WE)
  set(lib ${CMAKE_BINARY_DIR}/delay/lib${name}.a)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay)
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot make the delay-load library of ${def}")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  set(${variable} ${lib} PARENT_SCOPE)
endfunction()

corvanta_delay_import(CORVANTA_SECUR32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/secur32_delayed.def)
corvanta_delay_import(CORVANTA_COMDLG32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/comdlg32_delayed.def)
corvanta_delay_import(CORVANTA_CRYPT32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/crypt32_delayed.def)
corvanta_delay_import(CORVANTA_BCRYPT_DELAYED ${CMAKE_CURRENT_LIST_DIR}/bcrypt_delayed.def)
corvanta_delay_import(CORVANTA_WS2_32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/ws2_32_delayed.def)
corvanta_delay_import(CORVANTA_OLEAUT32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/oleaut32_delayed.def)
corvanta_delay_import(CORVANTA_SHELL32_DELAYED ${CMAKE_CURRENT_LIST_DIR}/shell32_delayed.def)
