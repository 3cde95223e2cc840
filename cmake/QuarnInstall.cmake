# `cmake --install`: the programs, the parser library, the language files, skins
# and sounds side by side in one program folder (<prefix>/lib/quarn by default), as in the
# build tree. The host's manifests are installed by nativehost/.
foreach(program Quarn QuarnNative QNLauncher)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${QUARN_INSTALL_PROGRAM_DIR})
    endif()
endforeach()
if(TARGET parse)
    install(TARGETS parse LIBRARY DESTINATION ${QUARN_INSTALL_PROGRAM_DIR})
endif()
install(DIRECTORY ${QUARN_PROGRAM_DIR}/Translations ${QUARN_PROGRAM_DIR}/Styles ${QUARN_PROGRAM_DIR}/Sounds
        DESTINATION ${QUARN_INSTALL_PROGRAM_DIR} OPTIONAL)
