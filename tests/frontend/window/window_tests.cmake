# The window front-end's scenario test drives the real program's window under
# Xvfb, around a stand-in module (window_probe) as well as the lesson itself.
if(MORVANEL_WINDOW AND TARGET morvanel AND EXISTS ${PROJECT_SOURCE_DIR}/src/frontend/window/window.cpp)
  find_package(SDL2 REQUIRED)
  add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp
                              ${PROJECT_SOURCE_DIR}/src/frontend/window/window.cpp
                              ${PROJECT_SOURCE_DIR}/src/frontend/window/x_quirks.cpp)
  target_link_libraries(window_probe PRIVATE morvanel_frontend SDL2::SDL2)
  target_include_directories(window_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TARGET window_scenario_test)
    target_compile_definitions(window_scenario_test PRIVATE
      WINDOW_PROBE_BINARY="$<TARGET_FILE:window_probe>")
    add_dependencies(window_scenario_test window_probe)
    # The shared list of controls, for where Tab takes the pointer.
    target_link_libraries(window_scenario_test PRIVATE morvanel_frontend)
  endif()
endif()
