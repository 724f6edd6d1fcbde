# Cross build for 64-bit Windows with MinGW-w64. The runtime is linked
# statically so the .exe files need no DLL beside the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvale_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvale_mingw_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${korvale_mingw_prefix}-g++)
set(CMAKE_RC_COMPILER ${korvale_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${korvale_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets CMake run a cross-built program (try_run, tests) through Wine. With
# the addresses of its mappings drawn at random, Wine now and then fails to
# start a program ("failed to map the shared user data"): setarch -R turns
# the drawing off for Wine and every program it starts.
find_program(KORVALE_WINE wine)
find_program(KORVALE_SETARCH setarch)
if(KORVALE_WINE AND KORVALE_SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVALE_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R ${KORVALE_WINE})
elseif(KORVALE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVALE_WINE})
endif()
