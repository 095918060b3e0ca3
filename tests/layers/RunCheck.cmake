# Runs the layer check on tree/, where each rule is broken once, and compares what it refuses.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/tree
                        -DLAYERS=${CMAKE_CURRENT_LIST_DIR}/tree/Layers.cmake -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")   # the message wraps long lines
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the layers:\n${text}")
endif()
set(expected
  "5 include(s) break the layers"
  "low/Up.cpp: includes mid/a/A.h: mid/a stands above low"
  "mid/b/B.cpp: includes low/ui/Panel.h: a logic file includes a widget file"
  "mid/Loose.h: its folder is in no layer of the table"
  "left/L.cpp: includes right/R.h: right and left stand side by side on one layer"
  "right/R.h: includes nowhere/X.h, a folder in no layer of the table"
  "the exception \"left/Gone.cpp -> top/Top.h\" matches no include any more")
foreach(line IN LISTS expected)
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing: ${line}\nin: ${text}")
  endif()
endforeach()
