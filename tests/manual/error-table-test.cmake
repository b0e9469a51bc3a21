# The manual's error chapter writer (data/manual/ErrorTable.cmake): on the program's own error
# list every code gets a row with its description and advice; on small fixtures every way the
# manual could drift from the program stops the build with a message naming the code.
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> -P error-table-test.cmake
set(writer ${SOURCE_DIR}/data/manual/ErrorTable.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/chapter.md "# Error messages\n@ERROR_TABLES@\n")
set(failures 0)

# Runs the writer; sets `status`, `output` (the chapter written) and `message` (what it said)
# in the caller.
function(write_chapter header source advice)
  file(REMOVE ${WORK_DIR}/out.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DSOURCE=${source}
      -DTEMPLATE=${WORK_DIR}/chapter.md -DADVICE=${advice} -DOUTPUT=${WORK_DIR}/out.md -P ${writer}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(written "")
  if(EXISTS ${WORK_DIR}/out.md)
    file(READ ${WORK_DIR}/out.md written)
  endif()
  set(status ${result} PARENT_SCOPE)
  set(output "${written}" PARENT_SCOPE)
  # CMake wraps a long message over lines: one space between words again.
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  set(message "${said}" PARENT_SCOPE)
endfunction()

# expect(TEXT CONDITION...): reports TEXT when the condition does not hold.
macro(expect text)
  if(NOT (${ARGN}))
    message(SEND_ERROR "${text}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# The program's own list: one row per code, each with its description and its advice.
set(header ${SOURCE_DIR}/src/core/ErrorCodes.h)
write_chapter(${header} ${SOURCE_DIR}/src/core/ErrorCodes.cpp ${SOURCE_DIR}/data/manual/errors.txt)
expect("the program's own list: ${message}" status EQUAL 0)
file(STRINGS ${header} codeLines REGEX "= [1-9][0-9]*,")
list(LENGTH codeLines codeCount)
string(REGEX MATCHALL "\n\\| [0-9]+ \\|" rows "${output}")
list(LENGTH rows rowCount)
expect("${rowCount} rows for ${codeCount} codes" rowCount EQUAL codeCount)
foreach(row IN ITEMS
    "| 101 | The port cannot be opened. | Check the port chosen"
    "| 203 | The device is not a Korvanta. |"
    "| 403 | The character table file cannot be closed. |")
  string(FIND "${output}" "${row}" at)
  expect("no row beginning '${row}'" at GREATER -1)
endforeach()
foreach(title IN ITEMS "## The port" "## The keyboard" "## The rule files" "## The character table")
  string(FIND "${output}" "${title}" at)
  expect("no group '${title}'" at GREATER -1)
endforeach()
string(FIND "${output}" "@ERROR_TABLES@" at)
expect("the placeholder is left in the chapter" at EQUAL -1)

# Fixtures: a header, its descriptions and advice that disagree in one way each.
file(WRITE ${WORK_DIR}/codes.h "enum ErrorCode {\n    ERROR_NONE = 0,\n    ERROR_A = 101,\n    ERROR_B = 102,\n};\n")
file(WRITE ${WORK_DIR}/codes.cpp "    case ERROR_A: return \"a fails\";\n    case ERROR_B: return \"b fails\";\n")
file(WRITE ${WORK_DIR}/only-a.cpp "    case ERROR_A: return \"a fails\";\n")
file(WRITE ${WORK_DIR}/fifth.h "enum ErrorCode {\n    ERROR_A = 101,\n    ERROR_E = 501,\n};\n")
file(WRITE ${WORK_DIR}/fifth.cpp "    case ERROR_A: return \"a fails\";\n    case ERROR_E: return \"e fails\";\n")
file(WRITE ${WORK_DIR}/both.txt "# advice\n101: Do a.\n102: Do b.\n")
file(WRITE ${WORK_DIR}/no-b.txt "101: Do a.\n")
file(WRITE ${WORK_DIR}/extra.txt "101: Do a.\n102: Do b.\n999: Do nothing.\n")
file(WRITE ${WORK_DIR}/twice.txt "101: Do a.\n102: Do b.\n101: Do a again.\n")
file(WRITE ${WORK_DIR}/fifth.txt "101: Do a.\n501: Do e.\n")

write_chapter(${WORK_DIR}/codes.h ${WORK_DIR}/codes.cpp ${WORK_DIR}/both.txt)
expect("fixture that agrees: ${message}" status EQUAL 0)
string(FIND "${output}" "| 102 | B fails. | Do b. |" at)
expect("fixture row 102 missing:\n${output}" at GREATER -1)
string(FIND "${output}" "| 0 |" at)
expect("the code 0 (no error) got a row" at EQUAL -1)

# Each disagreement: header, descriptions, advice, and what the message must name.
set(cases
  "codes.h|codes.cpp|no-b.txt|error 102 has no advice"
  "codes.h|codes.cpp|extra.txt|advice for 999, which is no error code"
  "codes.h|codes.cpp|twice.txt|two pieces of advice for 101"
  "codes.h|only-a.cpp|both.txt|error 102 has no description"
  "fifth.h|fifth.cpp|fifth.txt|no group of the manual takes codes 500 to 599")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 caseHeader)
  list(GET fields 1 caseSource)
  list(GET fields 2 caseAdvice)
  list(GET fields 3 expected)
  write_chapter(${WORK_DIR}/${caseHeader} ${WORK_DIR}/${caseSource} ${WORK_DIR}/${caseAdvice})
  expect("${caseAdvice} with ${caseSource}: accepted" NOT status EQUAL 0)
  string(FIND "${message}" "${expected}" at)
  expect("${caseAdvice} with ${caseSource}: the message does not say '${expected}':\n${message}" at GREATER -1)
  expect("${caseAdvice} with ${caseSource}: a chapter was written anyway" NOT EXISTS ${WORK_DIR}/out.md)
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks failed")
endif()
