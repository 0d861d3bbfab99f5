# What the two Windows cross toolchains share; each sets ZORT_MINGW_TARGET first.
# Windows executables built here are single files: libgcc, libstdc++ and winpthread are linked
# in, so nothing but Windows' own DLLs is needed next to them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1) # Windows 7 and later

# The "posix" thread model gives the full C++ thread library (std::mutex and friends).
set(CMAKE_C_COMPILER ${ZORT_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORT_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORT_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORT_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and test discovery run the executables under Wine.
find_program(ZORT_WINE NAMES wine wine-stable REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORT_WINE})
