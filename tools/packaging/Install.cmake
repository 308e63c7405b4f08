# Install rules: `cmake --install build --prefix PREFIX` puts the bundles where
# hosts look for them under PREFIX, the programs in bin and their manuals,
# desktop entry, icon and documents under share. Only the formats built
# (HUMBEL_FORMATS) are installed. The paths are fixed rather than taken from
# GNUInstallDirs: plug-in hosts search lib/vst3 and lib/lv2, never a
# multiarch library folder.
set(HUMBEL_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

foreach(format VST3 LV2)
    if(format IN_LIST HUMBEL_FORMATS)
        get_target_property(bundle Humbel_${format} JUCE_PLUGIN_ARTEFACT_FILE)
        string(TOLOWER "${format}" folder)
        install(DIRECTORY "${bundle}" DESTINATION lib/${folder})
    endif()
endforeach()

if("Standalone" IN_LIST HUMBEL_FORMATS)
    # The artefact is named after the product; the command is lower case.
    install(PROGRAMS "$<TARGET_FILE:Humbel_Standalone>" DESTINATION bin RENAME humbel)
    install(FILES "${HUMBEL_PACKAGING_DIR}/humbel.desktop" DESTINATION share/applications)
    # What software centres show for the program (AppStream).
    install(FILES "${HUMBEL_PACKAGING_DIR}/com.pexil_audio.Humbel.metainfo.xml" DESTINATION share/metainfo)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/app_icon.png"
            DESTINATION share/icons/hicolor/256x256/apps RENAME humbel.png)
    install(FILES "${HUMBEL_PACKAGING_DIR}/humbel.1" DESTINATION share/man/man1)
endif()

install(TARGETS humbel-render RUNTIME DESTINATION bin)
install(FILES "${HUMBEL_PACKAGING_DIR}/humbel-render.1" DESTINATION share/man/man1)

install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/debian/copyright"
        DESTINATION share/doc/humbel)
