# quarn_add_folder(<path>)
#   Adds a folder of the layout once it has a CMakeLists.txt and some code.
function(quarn_add_folder path)
    file(GLOB_RECURSE code CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.c)
    if(EXISTS ${path}/CMakeLists.txt AND code)
        add_subdirectory(${path})
    endif()
endfunction()

# quarn_library(<folder> [DEPENDS <targets...>])
#   One static library per folder of the layout, named quarn_<folder>, from every
#   .cpp/.h in that folder and its subfolders (engine/ keeps its clusters in
#   subfolders). Headers are included as "<folder>/[<cluster>/]<File>.h".
function(quarn_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    add_library(quarn_${folder} STATIC ${sources})
    target_include_directories(quarn_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(quarn_${folder} PUBLIC Qt6::Core Threads::Threads ${ARG_DEPENDS})
endfunction()

# quarn_tests(<folder> [DEPENDS <targets...>])
#   One GoogleTest binary per folder of tests/, test_<folder>, from every *_test.cpp
#   in tests/<folder>, labelled with the folder so `ctest -L <folder>` runs it alone.
function(quarn_tests folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(test_${folder} ${sources})
    set_target_properties(test_${folder} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(test_${folder} PRIVATE quarn_test_support ${ARG_DEPENDS}
        GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(test_${folder} PRIVATE
        QUARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUARN_PROGRAM_DIR="${QUARN_PROGRAM_DIR}")
    quarn_test_code(test_${folder})
    # The built-in browser's engine refuses to start sandboxed as root (CI):
    # tests, and the programs they start, run it without its sandbox.
    gtest_discover_tests(test_${folder}
        PROPERTIES LABELS ${folder} TIMEOUT 300 ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1"
        DISCOVERY_TIMEOUT 60)
endfunction()

# quarn_test_code(<target>)
#   The tests' own code is built without optimisation: it is half of what the
#   compiler does in a build and needs no speed, while the libraries it tests
#   keep the build type's optimisation.
function(quarn_test_code target)
    target_compile_options(${target} PRIVATE -O0)
endfunction()

# quarn_copy_to_program_dir(<target> <folder> <glob>...): the files of the
# calling source folder that match the globs, copied under <folder> of the
# program folder, where the program looks for its data at run time.
function(quarn_copy_to_program_dir target folder)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
    set(copies)
    foreach(file ${files})
        set(copy ${QUARN_PROGRAM_DIR}/${folder}/${file})
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${copy}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
            VERBATIM)
        list(APPEND copies ${copy})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()
