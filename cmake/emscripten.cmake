# Build for the browser with Emscripten (Debian's package is enough):
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
# This is Emscripten's own toolchain file, plus the module path that Debian's
# emscripten needs with a Node.js that does not look in /usr/share/nodejs.
find_program(DWELLER_EMCC emcc REQUIRED)
get_filename_component(DWELLER_EMCC ${DWELLER_EMCC} REALPATH)
get_filename_component(DWELLER_EMSCRIPTEN_ROOT ${DWELLER_EMCC} DIRECTORY)
include(${DWELLER_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

if(IS_DIRECTORY /usr/share/nodejs AND NOT "$ENV{NODE_PATH}" MATCHES "/usr/share/nodejs")
    set(ENV{NODE_PATH} "/usr/share/nodejs")   # for the checks while configuring
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
