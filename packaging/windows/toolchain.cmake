# Cross-building for 64-bit Windows with Debian's mingw-w64 (scripts/windows).
# The -posix compilers: GCC's win32 thread model has no std::thread.
# SELVA_LUMEN_WINDOWS_DEPS is the prefix the libraries were built into; it is
# searched before the compilers' own root. (Not named PREFIX: SDL2's CMake
# substitutes @PREFIX@ in its files under an old policy.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SELVA_LUMEN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SELVA_LUMEN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SELVA_LUMEN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SELVA_LUMEN_MINGW}-windres)
set(CMAKE_AR ${SELVA_LUMEN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${SELVA_LUMEN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SELVA_LUMEN_WINDOWS_DEPS)
if(NOT SELVA_LUMEN_WINDOWS_DEPS AND DEFINED ENV{SELVA_LUMEN_WINDOWS_DEPS})
  set(SELVA_LUMEN_WINDOWS_DEPS $ENV{SELVA_LUMEN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH ${SELVA_LUMEN_WINDOWS_DEPS} /usr/${SELVA_LUMEN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the libraries built for Windows, with what a static
# link of them needs.
if(SELVA_LUMEN_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${SELVA_LUMEN_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)
