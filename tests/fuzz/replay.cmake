# Included from tests/CMakeLists.txt: builds the replay runner with the
# normal build and runs every committed fuzz input (seed corpus and
# regressions) through the fuzz targets' checks.
add_executable(dovi_fuzz_replay
  ${CMAKE_CURRENT_LIST_DIR}/replay_main.cc
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/input_checks.cc
)
target_link_libraries(dovi_fuzz_replay PRIVATE dovi_test_support ZLIB::ZLIB LibLZMA::LibLZMA)
foreach(target reading_loop prev_reader round_trip exports aliases compressed_sources)
  add_test(NAME fuzz_replay_${target}
    COMMAND dovi_fuzz_replay ${target}
            ${CMAKE_CURRENT_LIST_DIR}/corpus/${target}
            ${CMAKE_CURRENT_LIST_DIR}/regressions/${target})
endforeach()
