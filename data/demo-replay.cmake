# Types the demo chord script through the engine: kvfc turns the chords into device bytes,
# korvanta-replay puts them through the compiled sample rules, and the typed text must be
# the demo text exactly.
#   cmake -DKVFC=... -DREPLAY=... -DPROGRAM_DIR=<build>/korvanta -DDATA_DIR=<source>/data
#         -DWORK_DIR=... -P demo-replay.cmake
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${KVFC} chord-bytes ${DATA_DIR}/demo.chords
  OUTPUT_FILE ${WORK_DIR}/demo.bytes RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kvfc chord-bytes failed (${result}): ${error}")
endif()
execute_process(COMMAND ${REPLAY} --chars ${PROGRAM_DIR}/VkKeyScanChars.txt
    ${PROGRAM_DIR}/language/english.kvf ${PROGRAM_DIR}/symbols/standard.kvf ${PROGRAM_DIR}/boosters/words.bst
  INPUT_FILE ${WORK_DIR}/demo.bytes
  OUTPUT_VARIABLE output RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "korvanta-replay failed (${result}): ${error}")
endif()
file(READ ${DATA_DIR}/demo.txt expected)
string(FIND "${output}" "\ntext: " at REVERSE)
if(at EQUAL -1)
  message(FATAL_ERROR "no text line in the replay's output:\n${output}")
endif()
math(EXPR at "${at} + 7")
string(SUBSTRING "${output}" ${at} -1 typed)
string(REGEX REPLACE "\n$" "" typed "${typed}")
if(NOT typed STREQUAL expected)
  message(FATAL_ERROR "typed:    '${typed}'\nexpected: '${expected}'")
endif()
message(STATUS "typed: ${typed}")
