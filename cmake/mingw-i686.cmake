# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix): the release
# build of the demo.
set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
# Single-precision arithmetic in SSE registers, not the x87 stack's extended precision, so floats
# round as on the other targets. Windows may enter the program (thread starts, callbacks) with
# the stack aligned to 4 bytes only; functions whose SSE spills need 16 realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
