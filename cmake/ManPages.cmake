# Manual pages written in scdoc: docs/man/<name>.<section>.scd becomes <name>.<section>.gz,
# compressed as Debian keeps its manuals, built with the program and installed to
# share/man/man<section>.
#   varnel_add_man_page(<name> <section>)
find_program(SCDOC_EXECUTABLE scdoc)
find_program(GZIP_EXECUTABLE gzip)

function(varnel_add_man_page name section)
    if(NOT SCDOC_EXECUTABLE OR NOT GZIP_EXECUTABLE)
        message(FATAL_ERROR "The manual page ${name}(${section}) needs scdoc and gzip "
                            "(tools/install-deps.sh installs them)")
    endif()
    set(source ${VARNEL_SOURCE_DIR}/docs/man/${name}.${section}.scd)
    set(page ${CMAKE_BINARY_DIR}/man/${name}.${section})
    # -n leaves the name and time out of the gzip header, so the same page gives the same bytes.
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_EXECUTABLE} ${source} ${page}
        COMMAND ${GZIP_EXECUTABLE} -9nf ${page}
        DEPENDS ${source}
        COMMENT "Manual page ${name}(${section})"
        VERBATIM)
    add_custom_target(man_${name}_${section} ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
