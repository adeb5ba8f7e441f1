# Run at build time: writes the menu entry and the software centre's
# metainfo with the translations of every po/LANG.po (msgfmt --desktop and
# --xml), and the package's copyright file from the source tree's licensing.
#   -DSOURCE_DIR -DOUT_DIR -DMSGFMT -DGZIP -DSCREENSHOT_BASE -DCOMPONENT_ID
#   -DFONT_COPYRIGHT (console-setup's copyright.fonts.gz)
set(po_dir ${OUT_DIR}/po)
file(REMOVE_RECURSE ${po_dir})
file(MAKE_DIRECTORY ${po_dir})
file(GLOB catalogues ${SOURCE_DIR}/po/*.po)
set(linguas)
foreach(catalogue ${catalogues})
  get_filename_component(lang ${catalogue} NAME_WE)
  file(COPY ${catalogue} DESTINATION ${po_dir})
  string(APPEND linguas "${lang}\n")
endforeach()
file(WRITE ${po_dir}/LINGUAS "${linguas}")

# The screenshots need a web address; without one they are left out.
file(READ ${SOURCE_DIR}/packaging/morvanel.metainfo.xml.in metainfo)
if(SCREENSHOT_BASE)
  if(NOT SCREENSHOT_BASE MATCHES "/$")
    string(APPEND SCREENSHOT_BASE "/")
  endif()
  string(REPLACE "@MORVANEL_SCREENSHOT_BASE@" "${SCREENSHOT_BASE}" metainfo "${metainfo}")
else()
  string(REGEX REPLACE "\n *<screenshots>.*</screenshots>" "" metainfo "${metainfo}")
endif()
file(WRITE ${OUT_DIR}/${COMPONENT_ID}.metainfo.xml.in "${metainfo}")

foreach(step
    "--xml;--template=${OUT_DIR}/${COMPONENT_ID}.metainfo.xml.in;-o;${OUT_DIR}/${COMPONENT_ID}.metainfo.xml"
    "--desktop;--template=${SOURCE_DIR}/packaging/morvanel.desktop.in;-o;${OUT_DIR}/morvanel.desktop.in")
  execute_process(COMMAND ${MSGFMT} ${step} -d ${po_dir} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgfmt ${step}: ${errors}")
  endif()
endforeach()

# The copyright file: the tree's own licensing, then what the build takes
# from Debian's console fonts into the programs and the pictures.
file(READ ${SOURCE_DIR}/.reuse/dep5 copyright)
set(terminus "")
if(FONT_COPYRIGHT AND EXISTS ${FONT_COPYRIGHT})
  execute_process(COMMAND ${GZIP} -dc ${FONT_COPYRIGHT} OUTPUT_VARIABLE fonts RESULT_VARIABLE status)
  # Terminus's section of console-setup's record: from its heading to the next.
  string(REGEX MATCH "== ter-u12b[^\n]*\n([^=]|=[^=])*" terminus "${fonts}")
endif()
if(NOT terminus)
  message(FATAL_ERROR "Terminus Font's licence was not found in ${FONT_COPYRIGHT} "
                      "(the Debian package console-setup-linux)")
endif()
string(REGEX REPLACE "^== [^\n]*\n(   [^\n]*\n)*" "" terminus "${terminus}")
string(STRIP "${terminus}" terminus)
# A licence text in the copyright format: every line indented, blank ones as " .".
string(REGEX REPLACE "\n\n" "\n.\n" terminus "${terminus}")
string(REGEX REPLACE "\n\n" "\n.\n" terminus "${terminus}")
string(REGEX REPLACE "\n" "\n " terminus "${terminus}")
string(APPEND copyright "
Files: usr/bin/morvanel usr/lib/morvanel/*
Copyright: 2026-2027 The MORVANEL authors
License: GPL-3.0-or-later
Comment: The 8x14 font of the video BIOS is made at build time from the
 console fonts FullCyrSlav-VGA14 and Uni2-VGA14 of Debian's console-setup,
 whose copyright file says: \"All console fonts are public domain by nature.\"

Files: usr/share/morvanel/pictures/*
Copyright: 2026-2027 The MORVANEL authors
License: GPL-3.0-or-later
Comment: The lettering is drawn with Terminus Font (Uni2-Terminus14 and 16 of
 Debian's console-setup), Copyright (c) 2010 Dimitar Toshkov Zhekov, under the
 SIL Open Font License 1.1, given in full below.

License: GPL-3.0-or-later
 On Debian systems, the full text of the GNU General Public License
 version 3 is in /usr/share/common-licenses/GPL-3.

License: CC0-1.0
 On Debian systems, the full text of the Creative Commons CC0 1.0 Universal
 licence is in /usr/share/common-licenses/CC0-1.0.

License: OFL-1.1
 ${terminus}
")
file(WRITE ${OUT_DIR}/copyright "${copyright}")
