# The WebAssembly build (emcmake cmake): the same core and front-end library,
# a headless program for Node, and the page when its folder is there.
#
# The font and the picture sets are drawn by native programs (fontgen, artgen),
# which cannot run as WebAssembly: they come from a native build tree, either
# one given as MORVANEL_HOST_TOOLS_DIR (already built) or one this build makes
# for itself under host-tools/.
set(MORVANEL_WINDOW OFF CACHE BOOL "" FORCE)
set(MORVANEL_TESTS OFF CACHE BOOL "" FORCE)
set(MORVANEL_BENCH OFF CACHE BOOL "" FORCE)
set(MORVANEL_FUZZ OFF CACHE BOOL "" FORCE)
set(MORVANEL_SANITIZE OFF CACHE BOOL "" FORCE)

# The program ends through C++ exceptions. Emscripten's JavaScript-based
# exceptions, because the page's blocking loops need ASYNCIFY, which cannot
# unwind native WebAssembly exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(MORVANEL_HOST_TOOLS_DIR "" CACHE PATH
    "A built native tree of this source (its font and picture sets); empty: build one here")
if(MORVANEL_HOST_TOOLS_DIR)
  set(host_dir ${MORVANEL_HOST_TOOLS_DIR})
  if(NOT EXISTS ${host_dir}/tools/fontgen/font8x14.cpp OR NOT EXISTS ${host_dir}/pictures/en
     OR NOT EXISTS ${host_dir}/messages/messages_table.cpp)
    message(FATAL_ERROR "MORVANEL_HOST_TOOLS_DIR=${host_dir} holds no built font, pictures and messages; "
                        "build it first (cmake --build ${host_dir})")
  endif()
  add_custom_target(morvanel_host_tools)
else()
  # A native configure of this same source: emscripten's toolchain file is
  # not passed on, so the native compiler is found as in any build.
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(morvanel_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DMORVANEL_TESTS=OFF -DMORVANEL_WINDOW=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target morvanel_font morvanel_messages picture-sets
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_dir}/tools/fontgen/font8x14.cpp ${host_dir}/messages/messages_table.cpp
                     ${host_dir}/messages/messages.json)
endif()
set(MORVANEL_FONT_SOURCE ${host_dir}/tools/fontgen/font8x14.cpp)
add_custom_target(morvanel_font DEPENDS morvanel_host_tools)
set(MORVANEL_MESSAGES_SOURCE ${host_dir}/messages/messages_table.cpp)
set(MORVANEL_MESSAGES_JSON ${host_dir}/messages/messages.json)
add_custom_target(morvanel_messages DEPENDS morvanel_host_tools)
# pictures/en and pictures/ru; build after morvanel_host_tools.
set(MORVANEL_PICTURES_DIR ${host_dir}/pictures)

# Emscripten's JavaScript optimiser, run at link time, needs Debian's acorn.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
