# Cross-build for Windows x64 with Debian's mingw-w64 (POSIX thread model), run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_MINGW_TRIPLE}-windres)

# The GCC runtime (libstdc++, libgcc, winpthread) is linked into every output, so that each needs only
# the system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# The header-only libraries (Boost, RapidJSON, tsl, CLI11) come from the build machine's /usr/include, but the rest
# of that folder must stay out of sight of the cross compiler, so they are offered through a root of
# their own holding only links to them.
set(QUORVANE_HOST_HEADER_ROOT ${CMAKE_BINARY_DIR}/host-headers)
foreach(library boost rapidjson tsl CLI)
  if(NOT EXISTS ${QUORVANE_HOST_HEADER_ROOT}/usr/include/${library} AND EXISTS /usr/include/${library})
    file(MAKE_DIRECTORY ${QUORVANE_HOST_HEADER_ROOT}/usr/include)
    file(CREATE_LINK /usr/include/${library} ${QUORVANE_HOST_HEADER_ROOT}/usr/include/${library} SYMBOLIC)
  endif()
endforeach()

# Libraries that Debian builds for Linux only are compiled from their Debian source, which
# scripts/setup.sh unpacks here.
set(QUORVANE_DEBIAN_SOURCES /usr/local/src/quorvane-windows)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVANE_MINGW_TRIPLE} ${QUORVANE_HOST_HEADER_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUORVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUORVANE_WINE NAMES wine64 wine)
if(QUORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_WINE})
endif()
