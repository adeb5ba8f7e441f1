# Run by cmake --install (and by CPack) after the install(CODE) in this folder
# has set MORVANEL_PAGES_*: fills the installed paths into the manual pages and
# the menu entry (translated at build time), compresses the pages, and
# installs them.

function(morvanel_full_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

morvanel_full_dir("${MORVANEL_PAGES_DATADIR}" CMAKE_INSTALL_FULL_DATADIR)
morvanel_full_dir("${MORVANEL_PAGES_LIBDIR}" CMAKE_INSTALL_FULL_LIBDIR)
morvanel_full_dir("${MORVANEL_PAGES_MANDIR}" man_dir)
set(PROJECT_VERSION "${MORVANEL_PAGES_VERSION}")
set(MORVANEL_DESKTOP_PATH "${CMAKE_INSTALL_FULL_DATADIR}/morvanel")

# Staged afresh and removed again, so that an install as root leaves nothing
# in the build tree that a later install could not overwrite.
set(staged "${MORVANEL_PAGES_STAGING}")
file(REMOVE_RECURSE "${staged}")
file(MAKE_DIRECTORY "${staged}")
configure_file("${MORVANEL_PAGES_DESKTOP}" "${staged}/morvanel.desktop" @ONLY)
set(pages)
foreach(page morvanel.1 morvanel-host.1 morvanel-pictures.1)
  configure_file("${MORVANEL_PAGES_SOURCE}/${page}" "${staged}/${page}" @ONLY)
  if(MORVANEL_PAGES_GZIP)
    # -n leaves the name and time out, so the package is the same every time.
    execute_process(COMMAND "${MORVANEL_PAGES_GZIP}" -9nf "${staged}/${page}"
                    COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND pages "${staged}/${page}.gz")
  else()
    list(APPEND pages "${staged}/${page}")
  endif()
endforeach()

file(INSTALL DESTINATION "${man_dir}/man1" TYPE FILE FILES ${pages})
file(INSTALL DESTINATION "${CMAKE_INSTALL_FULL_DATADIR}/applications" TYPE FILE
     FILES "${staged}/morvanel.desktop")
file(REMOVE_RECURSE "${staged}")
