# Cross-compiles the viewer for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64), against the real Windows headers and libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMORATH_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread flavour: the board script reader converts numbers on
# other cores with std::thread, which the win32 flavour of this compiler
# lacks. Its thread library (winpthreads) is linked into the program
# statically, so the .exe still needs no DLL beyond the system's.
find_program(CMAKE_CXX_COMPILER NAMES ${PELMORATH_MINGW_TRIPLE}-g++-posix REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${PELMORATH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
