# A target that compiles the framework's modules links them PRIVATE, so the
# modules are compiled once, inside it. Executables that link such a target
# still need the framework's include paths and configuration macros to include
# its headers; this re-exports them without re-exporting the module sources.
function(humbel_export_juce_usage target)
    target_include_directories(${target} INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

