# Read by ctest (TEST_INCLUDE_FILES): lists the SDL backend's geometry tests
# from unit_user, as the unit tests are listed, and makes each its own window
# test (viewer_test.sh sdl_geometry NAME). Set by the including file:
# UNIT_USER, VIEWER_TEST, ENVIRONMENT, ARTIFACTS.
if(NOT EXISTS "${UNIT_USER}")
  return()  # the unit listing reports unit_user_NOT_BUILT
endif()
execute_process(
  COMMAND "${UNIT_USER}" --gtest_list_tests "--gtest_filter=SdlGeometryTest.*"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
string(REGEX MATCHALL "\n  [A-Za-z0-9_]+" names "${listing}")
if(NOT result EQUAL 0 OR NOT names)
  message(FATAL_ERROR "no SdlGeometryTest listed by ${UNIT_USER} (exit ${result}):\n${listing}")
endif()
foreach(name ${names})
  string(STRIP "${name}" name)
  add_test(integration_SdlGeometryTest.${name} bash "${VIEWER_TEST}" sdl_geometry ${name})
  set_tests_properties(integration_SdlGeometryTest.${name} PROPERTIES
    LABELS integration
    TIMEOUT 180
    SKIP_RETURN_CODE 77
    PROCESSORS 2
    ENVIRONMENT "${ENVIRONMENT};ARTIFACTS=${ARTIFACTS}/SdlGeometryTest.${name}")
endforeach()
