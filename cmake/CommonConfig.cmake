# One interface target that every Varnel target links: language level and warnings.
add_library(varnel_common INTERFACE)
target_compile_features(varnel_common INTERFACE cxx_std_20)
target_compile_options(varnel_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wformat=2)
if(VARNEL_WERROR)
    target_compile_options(varnel_common INTERFACE -Werror)
endif()
# GCC 12 warns wrongly of overlapping copies (-Wrestrict) where std::string is added to
# (GCC bug 105329), at -O3 only: that warning is off there, so that Release builds with
# warnings as errors pass.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(varnel_common INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
# -DVARNEL_SANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer in every target;
# undefined behaviour stops the program, so a test that meets it fails.
if(VARNEL_SANITIZE)
    target_compile_options(varnel_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(varnel_common INTERFACE -fsanitize=address,undefined)
endif()
# Hardened as Debian builds its packages: checked string and memory calls in optimised
# builds, and every symbol bound at start, so that the tables holding them are read-only.
if(NOT VARNEL_SANITIZE AND NOT VARNEL_FUZZ)
    target_compile_definitions(varnel_common INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_link_options(varnel_common INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
