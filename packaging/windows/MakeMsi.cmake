# CPack's External generator: the MSI from the staged programs (make-msi.sh),
# signed when a certificate is given (sign.sh).
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
execute_process(COMMAND "${CPACK_CORVANE_MSI_SCRIPT}" "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_PACKAGE_VERSION}" "${msi}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not build the MSI")
endif()
execute_process(COMMAND "${CPACK_CORVANE_SIGN_SCRIPT}" "${msi}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "signing the MSI failed")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
