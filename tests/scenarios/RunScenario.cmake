# Runs one scenario through the real executable with a fresh save directory.
# A scenario that names its own "data" directory uses that one instead of the game's.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EXE} play --data ${DATA} --save-dir ${WORK}/save --scenario ${SCENARIO}
                        --trace ${WORK}/trace.jsonl
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario failed (exit ${rc}): ${SCENARIO}")
endif()
