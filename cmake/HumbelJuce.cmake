# A target that compiles the framework's modules links them PRIVATE, so the
# modules are compiled once, inside it. Executables that link such a target
# still need the framework's include paths and configuration macros to include
# its headers; this re-exports them without re-exporting the module sources.
# The plug-in's list of formats (JucePlugin_Build_*) stays private, as the
# framework keeps it: each format target sets its own, and a second,
# different definition would build every format's wrapper into each bundle.
function(humbel_export_juce_usage target)
    target_include_directories(${target} INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        $<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_Build_|^JUCE_SHARED_CODE>)
endfunction()

