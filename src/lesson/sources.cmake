# Sources of the lesson.
list(APPEND MORVANEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
)
