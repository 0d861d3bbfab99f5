# 32-bit Windows, the users' platform.
set(ZORT_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# A 32-bit program may use up to 4 GB of address space on 64-bit Windows, 3 GB where the
# 32-bit system is booted for it, instead of 2 GB.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
