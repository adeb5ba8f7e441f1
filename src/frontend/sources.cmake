# The front-ends and the program. Everything but the window and main() is a
# library of its own, so tests and test programs can use it.
find_package(PNG REQUIRED)

add_library(morvanel_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comm_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_directories.cpp
)
target_link_libraries(morvanel_frontend PUBLIC morvanel_core PNG::PNG)
target_compile_definitions(morvanel_frontend PRIVATE MORVANEL_VERSION="${PROJECT_VERSION}")

add_executable(morvanel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(morvanel PRIVATE morvanel_frontend)
# At the top of the build tree, beside the picture sets drawn there.
set_target_properties(morvanel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(MORVANEL_WINDOW AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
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
