# Cross-compiles the viewer for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64), against the real Windows headers and libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMORATH_MINGW_TRIPLE x86_64-w64-mingw32)
# The win32 thread flavour: the viewer has one thread and needs no pthreads.
find_program(CMAKE_CXX_COMPILER NAMES ${PELMORATH_MINGW_TRIPLE}-g++-win32 ${PELMORATH_MINGW_TRIPLE}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${PELMORATH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
