# messages.json as a script the page loads before its own (a page opened as a
# file may not fetch the JSON, yet still speaks the lesson's language).
# cmake -DIN=messages.json -DOUT=messages.js -P messages_js.cmake
file(READ ${IN} json)
set(text "// Made from messages.json by the build; edit po/messages, not this file.\nwindow.morvanelMessages = ${json};\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
