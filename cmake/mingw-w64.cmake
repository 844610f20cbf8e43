# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, for
# std::thread and std::mutex). scripts/windows-build.sh passes SHIBEI_WINDOWS_PREFIX, the folder
# that its own builds of libcurl, GoogleTest, cpp-httplib and Boost.Regex's headers went into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SHIBEI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SHIBEI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SHIBEI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SHIBEI_MINGW_TRIPLET}-windres)

set(SHIBEI_WINDOWS_PREFIX "" CACHE PATH "Where the Windows builds of the dependencies are")
# Try-compiles see the cache variable too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SHIBEI_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${SHIBEI_MINGW_TRIPLET} ${SHIBEI_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 at -O3 warns of an overlap inside std::string's operator+ that cannot happen (its bug
# 105329); the Linux build, at -O2, does not see it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# The C and C++ run-times and winpthreads linked in: the programs need the system's DLLs alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs (and lists) the cross-built tests under Wine, in a prefix of the build folder's own.
find_program(SHIBEI_WINE NAMES wine wine64)
if(SHIBEI_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
                                      ${CMAKE_BINARY_DIR}/wine)
endif()
