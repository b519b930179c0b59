# What both MinGW-w64 toolchain files share: the compilers of the POSIX thread model (std::thread
# needs it), the target's system root, and one static .exe that needs no DLL beside it (libgcc,
# libstdc++ and winpthread are linked in). Set MINGW_TRIPLET before including this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The release .exe carries no symbol tables; the other build types keep them for gdb.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
