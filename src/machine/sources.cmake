# Sources of the virtual PC.
list(APPEND MORVANEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interrupts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ega.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_bios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zero_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_features.cpp
)
