# Nearly all of a source's compile time here is parsing JUCE's headers (a typical file: 4 s, of
# which 3.6 s is parsing). Each target that includes them parses them once into a precompiled
# header instead. The JUCE-free DSP library never gets one, so it cannot come to lean on JUCE.
set(TULVEX_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_cryptography/juce_cryptography.h>
    <juce_osc/juce_osc.h>
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <optional>
    <set> <vector>)

# Gives the target its own precompiled header (its flags differ from the core's, so one cannot be
# shared); EXTRA adds headers such as GoogleTest's.
function(tulvex_precompile target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXTRA")
    target_precompile_headers(${target} PRIVATE ${TULVEX_PRECOMPILED_HEADERS} ${arg_EXTRA})
    # ccache can cache clang's precompiled headers and the sources using them only without the
    # header's build time stamp inside.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()
