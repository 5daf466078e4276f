# Cross-builds the Windows programs on Linux with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread needs).
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# Tests run under wine: ctest starts each test program through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMETRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMETRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMETRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMETRA_MINGW_PREFIX}-windres)
set(CMAKE_AR ${LUMETRA_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUMETRA_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${LUMETRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A dynamically linked program dies at start (exit 53) on a Windows without
# the mingw runtime DLLs, so everything is linked in: the programs import only
# Windows' own DLLs, which a test checks.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(LUMETRA_WINE NAMES wine wine64)
if(LUMETRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMETRA_WINE})
endif()
