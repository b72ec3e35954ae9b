# varnel_embed_cards(<target> <card-name>...)
# Compiles the named cards/<card-name>.json files into <target>, reachable through
# varnel::embedded_cards(), so every module carries its own copy of the cards it uses.
# A name ending in .json is taken as the path of a card file elsewhere (test cards).
function(varnel_embed_cards target)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_cards.cpp")
    set(inputs)
    foreach(card IN LISTS ARGN)
        if(card MATCHES "\\.json$")
            list(APPEND inputs "${card}")
        else()
            list(APPEND inputs "${VARNEL_CARDS_DIR}/${card}.json")
        endif()
    endforeach()
    # "|" separates the files: a ";" would split the command line.
    string(REPLACE ";" "|" joined "${inputs}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DINPUTS=${joined}"
                -P "${VARNEL_SOURCE_DIR}/cmake/EmbedCardsScript.cmake"
        DEPENDS ${inputs} "${VARNEL_SOURCE_DIR}/cmake/EmbedCardsScript.cmake"
        COMMENT "Embedding cards into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${out}")
endfunction()

# varnel_embed_files(<target> <header> <type> <function> <file>...)
# The same for other data files shipped inside a library: compiles the files into <target>,
# reachable through std::span<const <type>> <function>() declared in <header>, each as
# {file name, text}.
function(varnel_embed_files target header type function)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.cpp")
    string(REPLACE ";" "|" joined "${ARGN}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DINPUTS=${joined}" -DHEADER=${header}
                -DTYPE=${type} -DFUNCTION=${function}
                -P "${VARNEL_SOURCE_DIR}/cmake/EmbedCardsScript.cmake"
        DEPENDS ${ARGN} "${VARNEL_SOURCE_DIR}/cmake/EmbedCardsScript.cmake"
        COMMENT "Embedding data files into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${out}")
endfunction()
