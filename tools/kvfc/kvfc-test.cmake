# The kvfc command line on the compiled sample rules:
#   cmake -DKVFC=... -DPROGRAM_DIR=<build>/korvanta -DDATA_DIR=<source>/data -DWORK_DIR=...
#         -P kvfc-test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs kvfc with the given arguments; sets out, err and code.
function(kvfc)
  execute_process(COMMAND ${KVFC} ${ARGN} OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
  set(code "${r}" PARENT_SCOPE)
endfunction()

# Fails with `what` unless the condition given after it holds.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}\n--- stdout:\n${out}\n--- stderr:\n${err}\n--- exit: ${code}")
  endif()
endfunction()

set(samples language/english.kvf symbols/standard.kvf boosters/words.bst)

# Every compiled sample decompiles to a source that compiles to the same bytes.
foreach(sample IN LISTS samples)
  get_filename_component(name ${sample} NAME)
  kvfc(decompile ${PROGRAM_DIR}/${sample})
  expect("decompile ${sample}" code EQUAL 0)
  file(WRITE ${WORK_DIR}/${name}.rules "${out}")
  kvfc(compile ${WORK_DIR}/${name}.rules -o ${WORK_DIR}/${name})
  expect("compile the decompiled ${sample}" code EQUAL 0)
  file(SHA256 ${PROGRAM_DIR}/${sample} original)
  file(SHA256 ${WORK_DIR}/${name} again)
  expect("${sample} decompiled and compiled again differs" original STREQUAL again)
endforeach()

# The same source gives the same bytes.
kvfc(compile ${DATA_DIR}/language/english.rules -o ${WORK_DIR}/again.kvf)
expect("compile english.rules" code EQUAL 0)
file(SHA256 ${PROGRAM_DIR}/language/english.kvf first)
file(SHA256 ${WORK_DIR}/again.kvf second)
expect("two compilations of english.rules differ" first STREQUAL second)

# The samples load together; the language alone lacks nothing either.
set(all)
foreach(sample IN LISTS samples)
  list(APPEND all ${PROGRAM_DIR}/${sample})
endforeach()
kvfc(check ${all})
expect("check the samples" code EQUAL 0)
expect("check output" out MATCHES "^ok: 3 files, [0-9]+ symbol rules, 3 structure rules")

# A structure rule naming a component that no file defines: error 306, and its name.
file(WRITE ${WORK_DIR}/missing.rules "structure\n  leftA + middlerightNowhere\nlanguage leftA\n  L1 = \"a\"\n")
kvfc(compile ${WORK_DIR}/missing.rules -o ${WORK_DIR}/missing.kvf)
expect("compile missing.rules" code EQUAL 0)
kvfc(check ${WORK_DIR}/missing.kvf)
expect("check of a rule set with a missing component" code EQUAL 1)
expect("check names the error" out MATCHES "error 306: ")
expect("check names the missing component" out MATCHES "middlerightNowhere")
# ... which a later file may define.
file(WRITE ${WORK_DIR}/later.rules "language middlerightNowhere\n  M1 R1 = \"at\"\n")
kvfc(compile ${WORK_DIR}/later.rules -o ${WORK_DIR}/later.kvf)
kvfc(check ${WORK_DIR}/missing.kvf ${WORK_DIR}/later.kvf)
expect("check with the component in a later file" code EQUAL 0)

# A broken source: file, line, column and what was expected; no file written.
file(WRITE ${WORK_DIR}/broken.rules "language leftA\n  L1 \"a\"\n  L2 = \"€\"\n")
kvfc(compile ${WORK_DIR}/broken.rules -o ${WORK_DIR}/broken.kvf)
expect("compile of a broken source" code EQUAL 1)
expect("first error" err MATCHES "broken.rules:2:6: error: expected '=' after the chord")
expect("second error" err MATCHES "broken.rules:3:9: error: character")
expect("no file from a broken source" NOT EXISTS ${WORK_DIR}/broken.kvf)

# Files that are not rule files.
file(WRITE ${WORK_DIR}/empty.kvf "")
kvfc(decompile ${WORK_DIR}/empty.kvf)
expect("decompile of an empty file" code EQUAL 1)
expect("decompile names the error" err MATCHES "error 305")
kvfc(decompile ${WORK_DIR}/does-not-exist.kvf)
expect("decompile of a missing file" code EQUAL 1)
expect("decompile of a missing file names the error" err MATCHES "error 302")

# The chart shows the symbols and the components.
kvfc(chart ${all})
expect("chart" code EQUAL 0)
expect("full stop in the chart" out MATCHES "Shift\\+R1 +\"\\.\"  \\(no space before. capital after\\)")
expect("onsets in the chart" out MATCHES "leftOnsets \\(left keys\\)")

# Chord scripts become device bytes: presses, releases, chord end.
file(WRITE ${WORK_DIR}/two.chords "# comment\nL2 L4 M2\n\nShift+R1   # full stop\n")
kvfc(chord-bytes ${WORK_DIR}/two.chords)
expect("chord-bytes" code EQUAL 0)
expect("chord bytes" out STREQUAL "13 14 1E 93 94 9E FF\n22 06 A2 86 FF\n")

# Wrong command lines.
kvfc(compile ${DATA_DIR}/language/english.rules)
expect("compile without -o" code EQUAL 2)
kvfc(frobnicate)
expect("unknown command" code EQUAL 2)
