# One static library of the JUCE modules. JUCE's module targets are INTERFACE libraries that
# would compile JUCE again in every target linking them; this compiles it once and re-exports
# the module definitions and include directories to whoever links tulvex_juce.
add_library(tulvex_juce STATIC)

target_link_libraries(tulvex_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_osc
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS)

target_compile_definitions(tulvex_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:tulvex_juce,COMPILE_DEFINITIONS>)

target_include_directories(tulvex_juce INTERFACE
    $<TARGET_PROPERTY:tulvex_juce,INCLUDE_DIRECTORIES>)

find_package(Threads REQUIRED)
target_link_libraries(tulvex_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# JUCE's own sources are not ours to warn about.
target_compile_options(tulvex_juce PRIVATE -w)
