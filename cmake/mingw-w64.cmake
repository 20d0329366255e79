# Cross build for 64-bit Windows with the MinGW-w64 compiler:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs are linked statically, so dweller.exe needs no runtime DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DWELLER_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
set(CMAKE_C_COMPILER ${DWELLER_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${DWELLER_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${DWELLER_MINGW_PREFIX}-windres)

# Look for libraries and headers only in the target's tree, programs only here.
set(CMAKE_FIND_ROOT_PATH /usr/${DWELLER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
