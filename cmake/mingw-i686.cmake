# Cross-build for 32-bit Windows with MinGW-w64 (posix thread model, which is
# the one that has std::thread and std::mutex).
#   VBX_WIN_DEPS       prefix of the static OpenSSL and libcurl (scripts/build-windows)
#   VBX_BOOST_INCLUDE  a folder holding only a `boost` link to the Boost headers,
#                      so the Linux system headers never reach the MinGW compiler
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VBX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VBX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VBX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VBX_MINGW_PREFIX}-windres)
set(CMAKE_AR /usr/bin/${VBX_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VBX_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# try_compile projects see these too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VBX_WIN_DEPS VBX_BOOST_INCLUDE)

set(CMAKE_FIND_ROOT_PATH /usr/${VBX_MINGW_PREFIX} ${VBX_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VBX_WIN_DEPS)
  set(OPENSSL_ROOT_DIR ${VBX_WIN_DEPS} CACHE PATH "")
  set(OPENSSL_USE_STATIC_LIBS ON CACHE BOOL "")
endif()
if(VBX_BOOST_INCLUDE)
  set(Boost_INCLUDE_DIR ${VBX_BOOST_INCLUDE} CACHE PATH "")
  set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
  set(Boost_NO_SYSTEM_PATHS ON CACHE BOOL "")
endif()

# Everything links statically, so the programs and DLLs need only system DLLs;
# large objects (Beast, Asio with debug info) need the big-object format.
# GCC 12 reports std::string appends as overlapping copies at -O2/-O3 (its bug
# 105329, a false positive), which -Werror would make fatal.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj -Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
