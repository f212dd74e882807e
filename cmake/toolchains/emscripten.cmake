# The browser build: Debian's emscripten, with the libraries that scripts/build-web-deps built
# with it in build/web/deps/prefix (WHIRLIGO_WEB_DEPS overrides the folder). pkg-config looks
# there only; emscripten's ports are not used, as they download at build time.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(DEFINED ENV{WHIRLIGO_WEB_DEPS})
  set(WHIRLIGO_WEB_DEPS "$ENV{WHIRLIGO_WEB_DEPS}" CACHE PATH "The folder scripts/build-web-deps fills")
else()
  set(WHIRLIGO_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/web/deps" CACHE PATH "The folder scripts/build-web-deps fills")
endif()
set(WHIRLIGO_WEB_PREFIX "${WHIRLIGO_WEB_DEPS}/prefix")
list(APPEND CMAKE_FIND_ROOT_PATH "${WHIRLIGO_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${WHIRLIGO_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The optimiser of Debian's emscripten finds acorn among Debian's Node.js modules.
set(ENV{NODE_PATH} /usr/share/nodejs)
# It runs when the game is linked, so the link carries the variable itself.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
