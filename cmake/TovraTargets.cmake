# Helpers that keep the target definitions one line each.
#
# Sources are collected from the folder, so adding a file needs no edit here.

set(TOVRA_WARNINGS -Wall -Wextra -Wpedantic -Werror)

# tovra_test_paths.hpp: the source folder, for the tests that read files of the repository.
set(TOVRA_TEST_PATHS_DIR "${CMAKE_BINARY_DIR}/test_paths")
file(CONFIGURE OUTPUT "${TOVRA_TEST_PATHS_DIR}/tovra_test_paths.hpp" CONTENT
     "#pragma once\n#define TOVRA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\"\n")

# tovra_library(<target> <folder> [PYTHON] [OBJECT] [SEPARATE_FILES] [LINK <targets>...])
# OBJECT builds an object library, whose every object lands in whatever links it. SEPARATE_FILES
# keeps it out of the unity build (TOVRA_UNITY_BUILD), for files that repeat names at file scope.
function(tovra_library target folder)
    cmake_parse_arguments(ARG "PYTHON;OBJECT;SEPARATE_FILES" "" "LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    if(sources)
        if(ARG_OBJECT)
            add_library(${target} OBJECT ${sources})
        else()
            add_library(${target} STATIC ${sources})
        endif()
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_compile_options(${target} PRIVATE ${TOVRA_WARNINGS})
        target_link_libraries(${target} PUBLIC ${ARG_LINK})
        if(TOVRA_UNITY_BUILD AND NOT ARG_SEPARATE_FILES)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
        endif()
        if(ARG_PYTHON)
            target_link_libraries(${target} PUBLIC tovra_python_api)
        endif()
    else()
        # Nothing built here yet: the target only passes on its include path and dependencies.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} INTERFACE ${ARG_LINK})
        if(ARG_PYTHON)
            target_link_libraries(${target} INTERFACE tovra_python_api)
        endif()
    endif()
endfunction()

# The compile options of a test executable (one precompiled header serves only alike ones).
function(tovra_test_options target)
    target_compile_options(${target} PRIVATE ${TOVRA_WARNINGS} -O1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Through the precompiled header, GCC 12 reports its known false array-bounds and
        # string-overflow warnings on std::string copies inside the standard library.
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
endfunction()

# tovra_gtest(<name> <folder> LABELS <labels>... LINK <targets>... [EMBED_PYTHON])
# One GoogleTest executable from every .cpp in the folder, run by ctest as one test.
# EMBED_PYTHON runs the tests inside an embedded interpreter of the build Python, with the stand-in
# front-end package importable.
function(tovra_gtest name folder)
    cmake_parse_arguments(ARG "EMBED_PYTHON" "TIMEOUT" "LABELS;LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    if(ARG_EMBED_PYTHON)
        list(APPEND sources "${PROJECT_SOURCE_DIR}/tests/cpp/support/embedded_python/interpreter_environment.cpp")
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/cpp")
    # Where the tests find their data comes from one generated header, so that the compiler
    # cache can share every other object between checkouts in different folders.
    target_include_directories(${name} PRIVATE "${TOVRA_TEST_PATHS_DIR}")
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
    tovra_test_options(${name})
    # GoogleTest's header is most of what a test file costs to compile: it is precompiled once
    # per target, or in a unity build once for every test executable.
    if(TOVRA_UNITY_BUILD)
        # The files batched together must not repeat a name at file scope, anonymous
        # namespaces included.
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
        if(NOT TARGET tovra_gtest_header)
            set(source "${CMAKE_BINARY_DIR}/gtest_header/gtest_header.cpp")
            file(CONFIGURE OUTPUT "${source}"
                 CONTENT "// Compiles the GoogleTest header that every test executable shares.\n")
            add_executable(tovra_gtest_header "${source}")
            target_link_libraries(tovra_gtest_header PRIVATE GTest::gtest_main GTest::gmock)
            tovra_test_options(tovra_gtest_header)
            target_precompile_headers(tovra_gtest_header PRIVATE <gtest/gtest.h>)
        endif()
        target_precompile_headers(${name} REUSE_FROM tovra_gtest_header)
    else()
        target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_EMBED_PYTHON)
        target_link_libraries(${name} PRIVATE Python::Python)
        cmake_path(GET Python_EXECUTABLE PARENT_PATH python_bin)
        cmake_path(GET python_bin PARENT_PATH python_home)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT
            "PYTHONHOME=${python_home};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/python/support;PYTHONDONTWRITEBYTECODE=1")
    endif()
endfunction()

# The interpreters that run Python tests, as "<minor>;<path>" pairs read from TOVRA_TEST_PYTHONS.
function(tovra_python_versions out)
    set(result "")
    foreach(python IN LISTS TOVRA_TEST_PYTHONS)
        execute_process(COMMAND "${python}" -c "import sys; print('%d.%d' % sys.version_info[:2])"
                        OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
        list(APPEND result "${version}=${python}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The interpreters' list keeps its semicolons in the variable (escaped here, or the test's
# environment would split it into entries of their own and keep only the first).
string(REPLACE ";" "\\;" tovra_test_pythons_listed "${TOVRA_TEST_PYTHONS}")
set(TOVRA_PYTHON_ENVIRONMENT
    "PYTHONPATH=${CMAKE_BINARY_DIR}/python:${PROJECT_SOURCE_DIR}/tests/python/support:${PROJECT_SOURCE_DIR}/tests/python"
    "PYTHONDONTWRITEBYTECODE=1"
    "TOVRA_TEST_PYTHONS=${tovra_test_pythons_listed}"
    "TOVRA_BUILD_DIR=${CMAKE_BINARY_DIR}")

# tovra_python_tests(<suite> <folder> LABELS <labels>...)
# The unittest suite in the folder, once under every test interpreter.
function(tovra_python_tests suite folder)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 900)
    endif()
    tovra_python_versions(versions)
    foreach(entry IN LISTS versions)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 version)
        list(GET pair 1 python)
        set(test "${suite}.python${version}")
        add_test(NAME ${test}
                 COMMAND "${python}" -m unittest discover -s "${PROJECT_SOURCE_DIR}/${folder}"
                         -t "${PROJECT_SOURCE_DIR}/${folder}" -p "test_*.py")
        set_tests_properties(${test} PROPERTIES
            LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "${TOVRA_PYTHON_ENVIRONMENT}")
    endforeach()
endfunction()

# tovra_python_script(<name> <script> LABELS <labels>... [ARGS <arguments>...])
# A Python script run once under the build interpreter (it finds other interpreters itself).
function(tovra_python_script name script)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ARGS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 1200)
    endif()
    add_test(NAME ${name} COMMAND "${Python_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/${script}" ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${TOVRA_PYTHON_ENVIRONMENT}")
endfunction()

# tovra_fuzzer(<name> SOURCES <files>... LINK <targets>...)
# A libFuzzer target (TOVRA_FUZZ builds only); scripts/sanitizers builds and runs it.
function(tovra_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${TOVRA_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
