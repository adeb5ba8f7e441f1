# The front-ends and the program. Everything but the window and main() is a
# library of its own, so tests and test programs can use it.
if(EMSCRIPTEN)
  # No libpng and no shared memory mapping in the WebAssembly build.
  set(frontend_platform_sources ${CMAKE_CURRENT_LIST_DIR}/png_stored.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/comm_area_unavailable.cpp)
else()
  find_package(PNG REQUIRED)
  set(frontend_platform_sources ${CMAKE_CURRENT_LIST_DIR}/png.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/comm_area.cpp)
endif()

add_library(morvanel_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace.cpp
  ${frontend_platform_sources}
  ${CMAKE_CURRENT_LIST_DIR}/output_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_scaler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_directories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_request.cpp
)
if(EMSCRIPTEN)
  target_link_libraries(morvanel_frontend PUBLIC morvanel_core)
elseif(UNIX AND NOT APPLE)
  # libpng is loaded at the first screenshot, not at every start: only its
  # header is needed here.
  target_include_directories(morvanel_frontend PRIVATE ${PNG_INCLUDE_DIRS})
  target_compile_definitions(morvanel_frontend PRIVATE MORVANEL_PNG_LOADED_ON_DEMAND)
  target_link_libraries(morvanel_frontend PUBLIC morvanel_core ${CMAKE_DL_LIBS})
else()
  target_link_libraries(morvanel_frontend PUBLIC morvanel_core PNG::PNG)
endif()
target_compile_definitions(morvanel_frontend PRIVATE MORVANEL_VERSION="${PROJECT_VERSION}")

add_executable(morvanel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(morvanel PRIVATE morvanel_frontend)
# At the top of the build tree, beside the picture sets drawn there.
set_target_properties(morvanel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(EMSCRIPTEN)
  # morvanel.js for Node (node --no-experimental-fetch morvanel.js ...): the
  # host's files as they are, the exit status as the module's exit code.
  target_link_options(morvanel PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      -sALLOW_MEMORY_GROWTH=1
                      "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/node_environment.js")
  set_property(TARGET morvanel APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_LIST_DIR}/node_environment.js)
endif()
if(MORVANEL_WINDOW AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/window.cpp AND UNIX AND NOT APPLE)
  # The window is a module the program loads only when a window is asked for,
  # so that a headless run does not load SDL and all it brings. The module
  # takes the program's own code from the program: the program exports it,
  # whole, and the module's calls to itself stay inside it.
  find_package(SDL2 REQUIRED)
  add_library(morvanel-window MODULE ${CMAKE_CURRENT_LIST_DIR}/window.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/window_module.cpp)
  target_include_directories(morvanel-window PRIVATE
    $<TARGET_PROPERTY:morvanel_core,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(morvanel-window PRIVATE SDL2::SDL2)
  target_link_options(morvanel-window PRIVATE "LINKER:-Bsymbolic-functions")
  set_target_properties(morvanel-window PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(morvanel-window morvanel_font)
  file(RELATIVE_PATH window_module_dir ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR}/morvanel)
  target_sources(morvanel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_loader.cpp)
  target_compile_definitions(morvanel PRIVATE MORVANEL_WINDOW_MODULE_DIR="${window_module_dir}")
  target_link_libraries(morvanel PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(morvanel PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:morvanel_frontend>
                      $<TARGET_FILE:morvanel_core> "LINKER:--no-whole-archive")
  set_target_properties(morvanel PROPERTIES ENABLE_EXPORTS ON)
  # The C++ library linked in rather than loaded: a headless start spends
  # 40 % of its instructions in the dynamic loader relocating libstdc++
  # otherwise. The window module keeps its own shared one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT MORVANEL_SANITIZE)
    target_link_options(morvanel PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  add_dependencies(morvanel morvanel-window)
  install(TARGETS morvanel-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/morvanel)
elseif(MORVANEL_WINDOW AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
  find_package(SDL2 REQUIRED)
  target_sources(morvanel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
  target_link_libraries(morvanel PRIVATE SDL2::SDL2)
else()
  if(MORVANEL_WINDOW)
    message(STATUS "morvanel: no window front-end in this tree yet; building without it")
  endif()
  target_sources(morvanel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_stub.cpp)
endif()
install(TARGETS morvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
