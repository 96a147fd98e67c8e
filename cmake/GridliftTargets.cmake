# Adds every direct child folder of DIR that has a CMakeLists.txt.
function(gridlift_add_child_dirs dir)
    file(GLOB children LIST_DIRECTORIES true ${dir}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

set(GRIDLIFT_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(GRIDLIFT_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
# Shared test data outside the repository; tests that need it skip when it is absent.
set(GRIDLIFT_SHARED_TESTDATA ${CMAKE_SOURCE_DIR}/../shared/testdata CACHE PATH "Public test documents (optional)")

# Environment every test runs in: no display, and per-user folders inside the
# build tree so tests never touch the real user's settings or logs.
set(GRIDLIFT_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "HOME=${GRIDLIFT_TEST_HOME}"
    "XDG_CONFIG_HOME=${GRIDLIFT_TEST_HOME}/.config"
    "XDG_DATA_HOME=${GRIDLIFT_TEST_HOME}/.local/share"
    "XDG_CACHE_HOME=${GRIDLIFT_TEST_HOME}/.cache"
    "XDG_RUNTIME_DIR=${GRIDLIFT_TEST_HOME}/runtime"
    "OMP_THREAD_LIMIT=1"
    "GRIDLIFT_PROGRAM_DIR=${GRIDLIFT_PROGRAM_DIR}"
    "GRIDLIFT_SHARED_TESTDATA=${GRIDLIFT_SHARED_TESTDATA}")

# gridlift_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
function(gridlift_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    find_package(GTest REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GRIDLIFT_TEST_DIR})
    target_compile_definitions(${name} PRIVATE GRIDLIFT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    _gridlift_test_properties(${name} "${ARG_LABELS}" "${ARG_TIMEOUT}")
endfunction()

# gridlift_add_qtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
function(gridlift_add_qtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    find_package(Qt5 REQUIRED COMPONENTS Test)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GRIDLIFT_TEST_DIR})
    target_compile_definitions(${name} PRIVATE GRIDLIFT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    _gridlift_test_properties(${name} "${ARG_LABELS}" "${ARG_TIMEOUT}")
endfunction()

function(_gridlift_test_properties name labels timeout)
    if(NOT timeout)
        set(timeout 300)
    endif()
    # Each test gets a temporary folder of its own, so tests running in parallel
    # never see each other's temporary files.
    set(tmp ${GRIDLIFT_TEST_HOME}/tmp/${name})
    file(MAKE_DIRECTORY ${tmp})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${GRIDLIFT_TEST_ENVIRONMENT};TMPDIR=${tmp}"
        TIMEOUT ${timeout})
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
endfunction()
