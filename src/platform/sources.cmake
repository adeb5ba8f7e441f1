# Sources of the platform stand-ins.
list(APPEND MORVANEL_CORE_SOURCES
)
