# Imported targets for the third-party libraries that scripts/build-deps.sh
# cross-builds into CORVANTA_DEPS (include/ and lib/ below it).
# A missing prefix only fails the targets that link a dependency, so the
# parts of the program that need none still build.
if(NOT CORVANTA_DEPS OR NOT EXISTS ${CORVANTA_DEPS}/include)
  message(WARNING "CORVANTA_DEPS is not a built prefix; targets that link third-party libraries will fail (run scripts/build-deps.sh)")
endif()

# GoogleTest comes from Debian's googletest package sources.
set(CORVANTA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)

function(corvanta_import target)
  cmake_parse_arguments(I "" "" "LIBS;SYSLIBS;DEFS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(paths)
  foreach(lib IN LISTS I_LIBS)
    set(path ${CORVANTA_DEPS}/lib/lib${lib}.a)
    list(APPEND paths ${path})
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${CORVANTA_DEPS}/include
    INTERFACE_LINK_LIBRARIES "${paths};${I_SYSLIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${I_DEFS}")
endfunction()

corvanta_import(dep::sqlite3    LIBS sqlite3)
# Rubber Band over FFTW; the tests also have it over its built-in FFT.
corvanta_import(dep::rubberband LIBS rubberband fftw3)
corvanta_import(dep::rubberband_builtin_fft LIBS rubberband_builtin_fft)
corvanta_import(dep::sonic      LIBS sonic)
corvanta_import(dep::kissfft    LIBS kissfft)
corvanta_import(dep::soundtouch LIBS SoundTouch)
# FFmpeg's own system libraries (its .pc files): sockets and schannel TLS for
# libavformat (the sockets, security providers and certificates bound on first use,
# cmake/delay_load.cmake), COM for libavcodec, the random source for libavutil
# (bound on first use too).
corvanta_import(dep::ffmpeg     LIBS avformat avcodec swresample avutil
                SYSLIBS ${CORVANTA_WS2_32_DELAYED} ${CORVANTA_SECUR32_DELAYED} ${CORVANTA_CRYPT32_DELAYED} ${CORVANTA_BCRYPT_DELAYED} ncrypt ole32 user32 atomic)
corvanta_import(dep::lame       LIBS mp3lame)
corvanta_import(dep::vorbis     LIBS vorbisenc vorbis ogg)
corvanta_import(dep::flac       LIBS FLAC DEFS FLAC__NO_DLL)
