# The end-to-end cases again, unchanged, with the program's files on the tests' own server:
# every case but those about local files only (damaged and foreign files laid out in the
# folder beside the program, which on a server are simply not there).
set(varnel_local_only_cases refused_files statement_open_failure start_file_refused)
list(TRANSFORM varnel_local_only_cases PREPEND "Cases/EndToEnd.TranscriptShowsWhatTheCaseExpects/")
string(REPLACE ";" ":" varnel_local_only_cases "${varnel_local_only_cases}")
gtest_discover_tests(varnel_e2e_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "server:" EXTRA_ARGS --varnel-store=server
    TEST_FILTER "Cases/*:-${varnel_local_only_cases}"
    PROPERTIES LABELS e2e ${VARNEL_SERVER_TEST_PROPERTIES})
