# Installs the build into a fresh prefix, moves the prefix elsewhere and runs the
# installed program from a script: it must find its modules and data relative to itself.
#   cmake -DBUILD=<build dir> -DWORK=<scratch dir> -P install_test.cmake
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

# The installed tree can be moved as a whole.
set(moved "${WORK}/moved")
file(RENAME "${prefix}" "${moved}")

foreach(file
        bin/vrn21
        lib/varnel/BBXLIB.so lib/varnel/bbxpwr.so lib/varnel/libvarnel-runtime.so
        lib/varnel/VRN21-01.so lib/varnel/VRN21-02.so lib/varnel/VRN21-03.so
        lib/varnel/VRN21-04.so lib/varnel/VRN21-05.so lib/varnel/VRN21-06.so
        lib/varnel/VRN21-07.so lib/varnel/VRN21-08.so lib/varnel/VRN21-09.so lib/varnel/VRN21-10.so
        share/varnel/vrn21-h.hlp share/varnel/sound002.wav share/varnel/sound003.wav
        share/varnel/interest/none.json share/varnel/interest/california.json
        share/varnel/interest/texas.json share/varnel/interest/arizona.json
        share/varnel/interest/colorado.json
        share/applications/varnel.desktop share/icons/hicolor/scalable/apps/varnel.svg
        share/man/man1/vrn21.1.gz)
    if(NOT EXISTS "${moved}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

file(WRITE "${WORK}/script.txt" "menu \"Help Topics\"\nmenu \"About Varnel\"\nclick A-OKBtn\nmenu Exit\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=VARNEL_MODULE_DIR --unset=VARNEL_DATA_DIR
            --unset=VARNEL_SHOW --unset=LD_LIBRARY_PATH
            QT_QPA_PLATFORM=offscreen HOME=${WORK}
            "${moved}/bin/vrn21" --script "${WORK}/script.txt" --transcript "${WORK}/transcript.jsonl"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
file(READ "${WORK}/transcript.jsonl" transcript)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed program ended with ${result}\n${transcript}\n${errors}")
endif()
foreach(line
        [[{"ev":"start","show":"maximized"}]]
        [["ev":"help","op":"open","file":"vrn21-h.hlp","context":32767]]
        [[{"ev":"run","card":"AboutCard"]]
        [[{"ev":"exit","code":0}]])
    string(FIND "${transcript}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the transcript lacks ${line}:\n${transcript}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
