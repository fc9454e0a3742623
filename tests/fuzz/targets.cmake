# The fuzz targets and the libraries each one links (the program's, and the
# test library's disk in memory, tests/support/memory_disk.cmake), for the fuzz
# build (tests/fuzz/CMakeLists.txt) and the replay of the corpora in the
# ordinary test build (tests/CMakeLists.txt): calls `command` once per target
# with its name and its libraries.
macro(tierlog_each_fuzz_target command)
  cmake_language(CALL ${command} numeric_value_fuzz tierlog_common)
  cmake_language(CALL ${command} line_reader_fuzz tierlog_common)
  cmake_language(CALL ${command} caller_log_fuzz tierlog_analysis tierlog_common)
  cmake_language(CALL ${command} chunked_scan_fuzz tierlog_analysis tierlog_common)
  cmake_language(CALL ${command} config_reader_fuzz tierlog_config tierlog_common)
  cmake_language(CALL ${command} history_reader_fuzz tierlog_memory_disk tierlog_analysis tierlog_common)
  cmake_language(CALL ${command} ledger_reader_fuzz tierlog_memory_disk tierlog_analysis tierlog_common)
  cmake_language(CALL ${command} numeric_template_fuzz tierlog_report tierlog_common)
  cmake_language(CALL ${command} whole_run_fuzz tierlog_run tierlog_config tierlog_common)
endmacro()
