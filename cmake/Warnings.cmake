# Every build warns the same way; only STACKWELL_WERROR (on in the developers' presets and in CI)
# makes the warnings errors.
add_compile_options(-Wall -Wextra)
if(STACKWELL_WERROR)
  add_compile_options(-Werror)
  # g++ 12 at -O3 (Release) takes its own inlined memcpy inside <string> for an overlapping copy
  # wherever a string is built by + or replace: a false -Wrestrict in a handful of files, which
  # moves as the code changes. It stays a warning (still printed), not an error, on g++ 12 only;
  # every other warning is still an error there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
