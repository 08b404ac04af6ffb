# Run by CPack once the programs are staged (and stripped), before a package
# is made of them: signs them when a certificate is given (sign.sh).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
if(programs)
  execute_process(COMMAND "${CPACK_CORVANE_SIGN_SCRIPT}" ${programs} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "signing the programs failed")
  endif()
endif()
