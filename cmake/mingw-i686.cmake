# Toolchain: 32-bit Windows with mingw-w64 (the shipped installer); tests run
# under the project's private 32-bit Wine (scripts/wine32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32)
# Doubles are computed in double precision, as on x64: with the x87 unit's
# 80-bit registers 120/100 * 100 truncates to 119, not 120.
# (A toolchain file is read more than once: the flags are set, not appended.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
