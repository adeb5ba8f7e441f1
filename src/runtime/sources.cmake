# Sources of the module runtime.
list(APPEND MORVANEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step_marker.cpp
)
