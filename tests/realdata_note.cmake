# One line after a test run on a clone without the folder of real instrument
# files: the tests that need them were skipped, and how to point the build at
# the folder. Run by ctest (CTestCustom.cmake); KOLVEX_REALDATA_DIR is the
# folder the build was configured with.
if(NOT IS_DIRECTORY "${KOLVEX_REALDATA_DIR}")
  message(NOTICE "The tests that need the real instrument files were skipped: the folder ${KOLVEX_REALDATA_DIR} "
                 "is absent; configure with -DKOLVEX_REALDATA_DIR=<folder of the files> to run them.")
endif()
