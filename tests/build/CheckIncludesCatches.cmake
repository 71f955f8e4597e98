# Runs the build's own layer check, its first rule (the core's), over widget-includes.txt: it
# must fail and name every spelling there but the last two, which are allowed.
cmake_minimum_required(VERSION 3.22)
include(${RULES})
file(WRITE ${WORK}/rules.cmake
     "set(RULE_COUNT 1)\n"
     "set(RULE_1_FILES \"${FIXTURE}\")\n"
     "set(RULE_1_FORBIDDEN \"${RULE_1_FORBIDDEN}\")\n"
     "set(RULE_1_HEADERS \"${RULE_1_HEADERS}\")\n"
     "set(RULE_1_WHAT \"core\")\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DRULES=${WORK}/rules.cmake -P ${CHECK}
                RESULT_VARIABLE failed ERROR_VARIABLE out OUTPUT_QUIET)
if(NOT failed)
    message(FATAL_ERROR "the check passed a widget include")
endif()
foreach(spelling "QtWidgets/QWidget" "QtWidgets" "QtGui/qpainter.h" "QApplication" "qwidget.h")
    string(FIND "${out}" ": ${spelling} (core)" at)
    if(at LESS 0)
        message(FATAL_ERROR "not refused: ${spelling}\n${out}")
    endif()
endforeach()
foreach(allowed "QtCore/QString" "lists/ListModel.h")
    string(FIND "${out}" "${allowed}" at)
    if(NOT at LESS 0)
        message(FATAL_ERROR "refused although allowed: ${allowed}\n${out}")
    endif()
endforeach()
