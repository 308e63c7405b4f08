# Fixes to Debian's framework sources, carried as patch files in cmake/patches/
# the way a distribution packager carries them. Each patch changes one
# framework file. At configure time that file is copied from the system's
# module folder into the build tree and patched there; the targets given search
# that folder before the system's, so the framework's own
#   #include <juce_some_module/path/file.h>
# finds the fixed copy. The system's modules and the module targets that
# find_package(JUCE) creates stay as they are.
#
# This reaches files the framework includes by their module path (angle
# brackets). A file that its module includes by a path relative to itself is
# found next to the includer first, so such a fix also needs the including
# file patched (or the module target's sources repointed).

set(HUMBEL_JUCE_PATCHES
    juce_StandaloneFilterWindow-device-and-mute-notice.patch
    juce_VST3Common-mapping-by-reference.patch
    juce_LV2_Client-turtle-and-state.patch)

# Framework sources that the format targets compile and that include a patched
# file by a path relative to themselves. An unchanged copy goes next to the
# patched file, and the format targets given compile the copy instead of the
# system's file.
set(HUMBEL_JUCE_RELATIVE_INCLUDERS
    # includes LV2/juce_LV2_Client.cpp
    juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)

function(humbel_patch_juce_sources)
    cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})

    find_program(HUMBEL_PATCH_PROGRAM patch)
    if(NOT HUMBEL_PATCH_PROGRAM)
        message(FATAL_ERROR "The framework patches in cmake/patches need GNU patch "
                            "(Debian package 'patch'; tools/setup-debian.sh installs it).")
    endif()

    set(patched_root "${CMAKE_BINARY_DIR}/juce-patched")
    set(work_root "${CMAKE_BINARY_DIR}/juce-patched-work")
    file(REMOVE_RECURSE "${work_root}")
    set(patched_files "")
    set(digests "")

    foreach(name IN LISTS HUMBEL_JUCE_PATCHES)
        set(patch_file "${PROJECT_SOURCE_DIR}/cmake/patches/${name}")

        # The one file the patch changes, from its "+++ b/<path in modules>" line.
        file(STRINGS "${patch_file}" new_names REGEX "^\\+\\+\\+ ")
        list(LENGTH new_names count)
        if(NOT count EQUAL 1)
            message(FATAL_ERROR "Framework patch ${name}: must change exactly one file, changes ${count}.")
        endif()
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t ]+).*$" "\\1" relative "${new_names}")

        set(original "${JUCE_MODULES_DIR}/${relative}")
        if(NOT EXISTS "${original}")
            message(FATAL_ERROR "Framework patch ${name}: ${original} does not exist.")
        endif()

        set(work "${work_root}/${relative}")
        get_filename_component(work_dir "${work}" DIRECTORY)
        file(MAKE_DIRECTORY "${work_dir}")
        file(COPY_FILE "${original}" "${work}")

        # Exactly as written or not at all: no fuzz, no reversed or repeated
        # application.
        set(patch_args --batch --forward --fuzz=0 --no-backup-if-mismatch --reject-file=-
                       "${work}" --input "${patch_file}")
        execute_process(COMMAND "${HUMBEL_PATCH_PROGRAM}" --dry-run ${patch_args}
                        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "Framework patch ${name} no longer applies to ${original}. "
                                "The framework package has changed; check whether it still needs the "
                                "fix, then update or drop the patch. patch said:\n${out}")
        endif()
        execute_process(COMMAND "${HUMBEL_PATCH_PROGRAM}" --silent ${patch_args}
                        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "Framework patch ${name} failed on ${work}:\n${out}")
        endif()

        # Only a changed result touches the build tree's copy, so configuring
        # again does not rebuild what includes it.
        get_filename_component(dest_dir "${patched_root}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${dest_dir}")
        file(COPY_FILE "${work}" "${patched_root}/${relative}" ONLY_IF_DIFFERENT)
        list(APPEND patched_files "${patched_root}/${relative}")
        file(SHA1 "${work}" digest)
        string(APPEND digests "${relative}:${digest};")

        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     "${patch_file}" "${original}")
        message(STATUS "Framework patch applied: ${name} -> ${relative}")
    endforeach()

    foreach(relative IN LISTS HUMBEL_JUCE_RELATIVE_INCLUDERS)
        set(original "${JUCE_MODULES_DIR}/${relative}")
        set(copy "${patched_root}/${relative}")
        get_filename_component(copy_dir "${copy}" DIRECTORY)
        file(MAKE_DIRECTORY "${copy_dir}")
        file(COPY_FILE "${original}" "${copy}" ONLY_IF_DIFFERENT)
        list(APPEND patched_files "${copy}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

        # Source properties belong to the directory: this leaves the system's
        # file out of every format target defined here, so each one compiles
        # the copy (the file's own guard keeps it empty outside its format).
        set_source_files_properties("${original}" PROPERTIES HEADER_FILE_ONLY TRUE)
        foreach(target IN LISTS ARG_TARGETS)
            get_target_property(kind ${target} JUCE_TARGET_KIND_STRING)
            if(kind)
                target_sources(${target} PRIVATE "${copy}")
            endif()
        endforeach()
    endforeach()

    # A patch dropped from the list must not leave its copy in front of the
    # system's file.
    file(GLOB_RECURSE present LIST_DIRECTORIES false "${patched_root}/*")
    foreach(file IN LISTS present)
        if(NOT file IN_LIST patched_files)
            file(REMOVE "${file}")
        endif()
    endforeach()

    # A copy that appears in (or leaves) the folder shadows a header the
    # build's dependency records name by its system path, so they would not
    # notice; a definition naming the patched contents makes every change of
    # the set recompile what the targets build.
    string(SHA1 set_digest "${digests}")
    string(SUBSTRING "${set_digest}" 0 12 set_digest)

    foreach(target IN LISTS ARG_TARGETS)
        target_include_directories(${target} BEFORE PRIVATE "${patched_root}")
        target_compile_definitions(${target} PRIVATE HUMBEL_JUCE_PATCHES=${set_digest})
    endforeach()
endfunction()
