# Cross toolchain: Windows through mingw-w64 with posix threads.
# LUMEN_ARCH is i686 (the shipped 32-bit saver) or x86_64 (for machines whose
# kernel cannot run 32-bit programs, where Wine runs only 64-bit ones).
if(NOT LUMEN_ARCH)
  set(LUMEN_ARCH "$ENV{LUMEN_ARCH}")
endif()
if(NOT LUMEN_ARCH)
  set(LUMEN_ARCH i686)
endif()
set(LUMEN_ARCH "${LUMEN_ARCH}" CACHE STRING "Windows target architecture (i686 or x86_64)")
set(_triple ${LUMEN_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${LUMEN_ARCH})
set(CMAKE_C_COMPILER   ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Built programs run under Wine through the project's runner.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
