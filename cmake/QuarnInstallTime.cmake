# The install-time half of quarn_install_configured() (cmake/QuarnInstallConfigured.cmake).
# It runs inside `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix the
# installation goes to, also when --prefix overrides the configured one.

# The Exec value naming `program` by the desktop-entry rules (as
# platform::AutostartEntry writes it): quoted when it holds a reserved
# character, with "`" and "$" escaped, and "%" doubled.
function(quarn_desktop_exec out program)
    string(REPLACE "%" "%%" text "${program}")
    if(text MATCHES "[ \t'><~|&;$*?#()`]")
        string(REPLACE "`" "\\\\`" text "${text}")
        string(REPLACE "$" "\\\\$" text "${text}")
        set(text "\"${text}\"")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A new folder of this install run's own under `parent`, so that installs of one
# build running at once (a packager's parallel builds) never write the same
# staged file. The name is random (CMake seeds it from the system's random source).
function(quarn_install_time_stage_dir out parent)
    string(RANDOM LENGTH 16 name)
    while(EXISTS "${parent}/run-${name}")
        string(RANDOM LENGTH 16 name)
    endwhile()
    file(MAKE_DIRECTORY "${parent}/run-${name}")
    set(${out} "${parent}/run-${name}" PARENT_SCOPE)
endfunction()

# quarn_install_time_configure(<template> <stage folder> <name> <destination> <program folder>)
#   Fills @QUARN_INSTALLED_PROGRAM_DIR@ (the program folder under the prefix) and
#   @QUARN_INSTALLED_EXEC@ (its Quarn as an Exec value) into the template and
#   installs the result as <name> into the destination (relative ones under the
#   prefix). The result is staged in a folder of this run's own under the stage
#   folder, removed afterwards.
function(quarn_install_time_configure template stage_parent name destination program_dir)
    if(IS_ABSOLUTE "${program_dir}")
        set(QUARN_INSTALLED_PROGRAM_DIR "${program_dir}")
    else()
        set(QUARN_INSTALLED_PROGRAM_DIR "${CMAKE_INSTALL_PREFIX}/${program_dir}")
    endif()
    # JSON and desktop-entry texts would need escapes the browsers and desktops
    # read differently: such a folder is refused instead of named wrongly.
    if(QUARN_INSTALLED_PROGRAM_DIR MATCHES "[\"\\\\\n\r]")
        message(FATAL_ERROR "The program folder ${QUARN_INSTALLED_PROGRAM_DIR} holds a quote, backslash or line break;"
                            " install under another prefix.")
    endif()
    quarn_desktop_exec(QUARN_INSTALLED_EXEC "${QUARN_INSTALLED_PROGRAM_DIR}/Quarn")
    quarn_install_time_stage_dir(stage "${stage_parent}")
    configure_file("${template}" "${stage}/${name}" @ONLY)
    if(NOT IS_ABSOLUTE "${destination}")
        set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
    endif()
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${stage}/${name}")
    file(REMOVE_RECURSE "${stage}")
endfunction()
