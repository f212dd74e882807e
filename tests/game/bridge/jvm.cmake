# Links libjvm (found at run time through the RPATH), waits for the compiled Java classes and
# tells the tests where they are.
target_link_libraries(game_bridge_tests PRIVATE JNI::JVM)
set_property(TARGET game_bridge_tests APPEND PROPERTY BUILD_RPATH "${WHIRLIGO_JVM_LIBRARY_DIR}")
add_dependencies(game_bridge_tests whirligo_java_classes)
target_compile_definitions(game_bridge_tests PRIVATE WHIRLIGO_JAVA_CLASS_DIR="${WHIRLIGO_JAVA_CLASS_DIR}")

# The JVM handles SIGSEGV itself (safepoints, null checks) and never frees its heap, so the
# sanitizer must let its handler through and skip the leak check, for these tests only. The
# list of discovered tests exists once the binary is built, so the properties are set when
# ctest reads its files.
set(bridge_env_file ${CMAKE_CURRENT_BINARY_DIR}/game_bridge_tests_env.cmake)
file(WRITE ${bridge_env_file} [=[
if(game_bridge_tests_TESTS)
  set_tests_properties(${game_bridge_tests_TESTS} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0")
endif()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${bridge_env_file})
