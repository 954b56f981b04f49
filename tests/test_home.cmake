# Tests never touch the user's own files. CTest runs every test with HOME,
# XDG_STATE_HOME and XDG_CONFIG_HOME in SANDBOX/home, a sentinel folder of
# the build tree that must still be empty when the tests are done: a test
# that kept state, a token or settings in a default place (instead of a
# temporary folder of its own, or --state) would have written into the
# user's ~/.local/state or ~/.config. XDG_RUNTIME_DIR is SANDBOX/runtime, as
# a desktop session has one (the audio library otherwise leaves a link to
# its runtime folder in ~/.config/pulse).
#
#   cmake -DSANDBOX=DIR -DSTEP=prepare -P test_home.cmake   empties both (before the tests)
#   cmake -DSANDBOX=DIR -DSTEP=check -P test_home.cmake     fails if anything is in DIR/home
#
# tests/CMakeLists.txt sets the environment in CTest's own process as it
# reads the test files, so it reaches every test (the ones discovered from
# the test programs at build time included) in every build, the sanitizer
# builds' too, and runs these two steps before and after the tests.
if(NOT SANDBOX)
  message(FATAL_ERROR "test_home.cmake: SANDBOX is not set")
endif()
set(home "${SANDBOX}/home")
if(STEP STREQUAL "prepare")
  file(REMOVE_RECURSE "${SANDBOX}")
  file(MAKE_DIRECTORY "${home}")
  file(MAKE_DIRECTORY "${SANDBOX}/runtime")
  file(CHMOD "${SANDBOX}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
elseif(STEP STREQUAL "check")
  file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${home}" "${home}/*")
  list(LENGTH written count)
  if(count GREATER 0)
    list(SORT written)
    list(SUBLIST written 0 20 shown)
    list(JOIN shown "\n  " listing)
    if(count GREATER 20)
      string(APPEND listing "\n  ... (${count} in all)")
    endif()
    message(FATAL_ERROR
      "Tests wrote into ${home}, the home folder they were given in place of the user's own:\n"
      "  ${listing}\n"
      "A test that starts the panel, a browser or a server that keeps files in the home folder must "
      "give it a temporary folder of its own (HOME, XDG_STATE_HOME and XDG_CONFIG_HOME from mktemp -d, "
      "or --state FILE). The folder is emptied at the next run.")
  endif()
else()
  message(FATAL_ERROR "test_home.cmake: STEP must be prepare or check, not '${STEP}'")
endif()
