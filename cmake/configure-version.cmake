# cmake -D PROJECT_SOURCE=DIR -D OUT=FILE -P configure-version.cmake
# Writes the version header as the build does, for checks that compile
# sources without a build tree: the version is read from the project() call
# of DIR/CMakeLists.txt, the one place it is set.
file(READ ${PROJECT_SOURCE}/CMakeLists.txt top)
if(NOT top MATCHES "project\\([a-z_]+ VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "no project(... VERSION X.Y.Z) in ${PROJECT_SOURCE}/CMakeLists.txt")
endif()
set(PROJECT_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PROJECT_VERSION_MINOR ${CMAKE_MATCH_2})
set(PROJECT_VERSION_PATCH ${CMAKE_MATCH_3})
set(PROJECT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
configure_file(${PROJECT_SOURCE}/src/shell/version.h.in ${OUT} @ONLY)
