# varnel_add_module(<name> SOURCES <file>... [CARDS <card>...])
# A module of the program: the shared object <name>.so in the module folder, exporting
# only its entry procedure (compiled with hidden visibility otherwise), carrying its own
# copies of the cards it uses and its own copy of the flow library, with which it binds
# its own services when it is loaded. It links the run time and the flow library only,
# never the shell.
function(varnel_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;CARDS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE varnel_common varnel_runtime varnel_flow)
    set_target_properties(${name} PROPERTIES
        PREFIX "" OUTPUT_NAME ${name}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Nothing of the static libraries it links is exported either (library templates
    # instantiated there would otherwise be, in builds that do not inline them).
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
    if(ARG_CARDS)
        varnel_embed_cards(${name} ${ARG_CARDS})
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION ${VARNEL_MODULE_SUBDIR})
endfunction()
