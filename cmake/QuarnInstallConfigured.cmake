# quarn_install_configured(<template> <destination> <name>)
#   Installs <template> as <destination>/<name> (a relative destination under the
#   prefix), configured at install time: @QUARN_INSTALLED_PROGRAM_DIR@ becomes the
#   program folder of the prefix the installation goes to and
#   @QUARN_INSTALLED_EXEC@ its Quarn as a desktop entry's Exec value, so files that
#   name the installed programs are right for `cmake --install --prefix` too.
#   Other @VARIABLES@ are filled at configure time first.
function(quarn_install_configured template destination name)
    string(MD5 tag "${template}${destination}${name}")
    set(stage_dir ${CMAKE_CURRENT_BINARY_DIR}/install-time/${tag})
    # The first pass keeps the install-time names for the second.
    set(QUARN_INSTALLED_PROGRAM_DIR "@QUARN_INSTALLED_PROGRAM_DIR@")
    set(QUARN_INSTALLED_EXEC "@QUARN_INSTALLED_EXEC@")
    configure_file(${template} ${stage_dir}/${name}.in @ONLY)
    install(CODE "include(\"${CMAKE_SOURCE_DIR}/cmake/QuarnInstallTime.cmake\")
quarn_install_time_configure(\"${stage_dir}/${name}.in\" \"${stage_dir}\" \"${name}\" \"${destination}\"
                             \"${QUARN_INSTALL_PROGRAM_DIR}\")")
endfunction()
