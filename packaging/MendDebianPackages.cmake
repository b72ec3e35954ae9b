# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS): mends the two
# things its DEB generator (CMake 3.25) gets wrong for this package, and builds each
# package again from its mended tree.
# - varnel: the postinst and postrm it adds only run ldconfig, because the program's own
#   libraries lie under /usr/lib; they are private to the program (lib/varnel, found by
#   its run path), no business of the linker's cache, so the package keeps no scripts.
# - varnel-dbgsym: its md5sums name the files by their paths in the build folder, and it
#   lacks the documents folder a debug package shares with its package.
find_program(DPKG_DEB dpkg-deb REQUIRED)
set(ldconfig_only "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"@when@\" ]; then\n\tldconfig\nfi\n")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/mended/${name}")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}")
    execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${tree}"
                    COMMAND_ERROR_IS_FATAL ANY)
    if(name MATCHES "\\.ddeb$")
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
        list(FILTER files EXCLUDE REGEX "^DEBIAN/")
        list(SORT files)
        set(sums "")
        foreach(file IN LISTS files)
            file(MD5 "${tree}/${file}" sum)
            string(APPEND sums "${sum}  ${file}\n")
        endforeach()
        file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
        file(MAKE_DIRECTORY "${tree}/usr/share/doc")
        file(CREATE_LINK varnel "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym" SYMBOLIC)
    else()
        foreach(script_and_when postinst:configure postrm:remove)
            string(REPLACE ":" ";" script_and_when "${script_and_when}")
            list(GET script_and_when 0 script)
            list(GET script_and_when 1 when)
            if(EXISTS "${tree}/DEBIAN/${script}")
                file(READ "${tree}/DEBIAN/${script}" text)
                string(REPLACE "@when@" "${when}" expected "${ldconfig_only}")
                if(NOT text STREQUAL expected)
                    message(FATAL_ERROR "${name}: ${script} does more than run ldconfig:\n${text}")
                endif()
                file(REMOVE "${tree}/DEBIAN/${script}")
            endif()
        endforeach()
    endif()
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
