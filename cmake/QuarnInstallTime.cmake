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

# quarn_install_time_configure(<template> <stage file> <destination> <program folder>)
#   Fills @QUARN_INSTALLED_PROGRAM_DIR@ (the program folder under the prefix) and
#   @QUARN_INSTALLED_EXEC@ (its Quarn as an Exec value) into the template and
#   installs the result into the destination (relative ones under the prefix).
function(quarn_install_time_configure template stage destination program_dir)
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
    configure_file("${template}" "${stage}" @ONLY)
    if(NOT IS_ABSOLUTE "${destination}")
        set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
    endif()
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${stage}")
endfunction()
