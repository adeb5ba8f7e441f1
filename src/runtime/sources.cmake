# Sources of the module runtime.
list(APPEND MORVANEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/catalogues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pascal_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real48.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step_marker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switches.cpp
)
