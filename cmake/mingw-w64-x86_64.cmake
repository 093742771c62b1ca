# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX thread
# model, which Qt's threads and std::thread need).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<Qt for MinGW> ...
# scripts/windows.sh builds that Qt and prints its folder (--print-qt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LEXOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LEXOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEXOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LEXOR_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come only from the MinGW tree and
# the prefixes given (the Windows Qt); programs run on this machine.
# CMAKE_PREFIX_PATH joins the roots so that a Qt outside the MinGW tree is
# found; without that the host's own Qt for Linux could be taken.
set(CMAKE_FIND_ROOT_PATH /usr/${LEXOR_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools (moc, rcc, uic) are the host's, from qt6-base-dev-tools.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Prefix of the host Qt whose tools a cross build runs")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake folder of the host Qt")
endif()
