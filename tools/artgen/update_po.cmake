# Extracts the pictures' messages from artgen's sources, and the menu entry's
# and the software centre's from packaging/, into po/morvanel.pot
# and merges the template into every po/LANG.po. With -DCHECK_INTO=FILE it
# only extracts into FILE and fails when that differs from po/morvanel.pot
# (the creation date aside).
foreach(tool XGETTEXT MSGMERGE)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} is missing: install the Debian package gettext")
  endif()
endforeach()
set(pot ${SOURCE_DIR}/po/morvanel.pot)
set(output ${pot}.new)
if(CHECK_INTO)
  set(output ${CHECK_INTO})
endif()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tools/artgen/*.cpp)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword --keyword=N_
          --keyword=NC_:1c,2 --add-comments=TRANSLATORS: --package-name=morvanel
          --package-version=${VERSION} --add-location=file --width=79 -o ${output} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${errors}")
endif()
# The menu entry's and the software centre's texts, which msgfmt writes back
# into the installed files.
execute_process(
  COMMAND ${XGETTEXT} --join-existing --from-code=UTF-8 --add-location=file --width=79
          -o ${output} packaging/morvanel.desktop.in packaging/morvanel.metainfo.xml.in
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the packaging's texts: ${errors}")
endif()

# The two templates, but for the dates of creation and revision.
set(committed)
if(EXISTS ${pot})
  file(STRINGS ${pot} committed REGEX "^[^\"]|^\"[^P]|^\"P[^O]")
endif()
file(STRINGS ${output} fresh REGEX "^[^\"]|^\"[^P]|^\"P[^O]")
if(CHECK_INTO)
  if(NOT committed STREQUAL fresh)
    message(FATAL_ERROR "po/morvanel.pot is not up to date with artgen's and the packaging's texts: run "
                        "`cmake --build build --target update-po` and commit the result")
  endif()
  return()
endif()
# A template that changed only in its date stays as it is.
if(committed STREQUAL fresh)
  file(REMOVE ${output})
else()
  file(RENAME ${output} ${pot})
endif()

file(GLOB catalogues ${SOURCE_DIR}/po/*.po)
foreach(catalogue ${catalogues})
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --width=79 ${catalogue} ${pot}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgmerge failed on ${catalogue}")
  endif()
endforeach()
