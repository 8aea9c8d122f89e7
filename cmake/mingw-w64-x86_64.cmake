# Toolchain: Windows x86-64 with mingw-w64. On Debian the -posix variants are
# needed (the -win32 ones have no std::mutex, which node-addon-api uses); on
# a Windows host (MSYS2's MINGW64, the Windows job) the plain names are
# already posix-threaded.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
if(CMAKE_HOST_WIN32)
  set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++)
  set(CMAKE_RC_COMPILER windres)
  set(CMAKE_DLLTOOL dlltool)
else()
  set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
  set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
  set(CMAKE_DLLTOOL ${MINGW_TRIPLET}-dlltool)
  set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
