# Run at every build (cmake -P), before anything that carries the commit:
# names the commit that the source tree is and its time, and writes them, and
# the files configured with them, only where they have changed, so that an
# edit, a new commit or another checkout is named at the next build, with no
# new configure, and an unchanged tree rebuilds nothing.
#
#   cmake -DSOURCE_DIR=dir -DSTAMP_DIR=dir -P Stamp.cmake
#
# The commit (STAMP_DIR/commit): BIN2DEC_COMMIT from the environment; else
# git's HEAD, with " with changes not committed" where tracked files differ
# from it; else, in a tree that git archive made, the commit that the archive
# wrote into cmake/commit.txt (export-subst); else "an unknown commit". Its
# time (STAMP_DIR/epoch, in seconds): SOURCE_DATE_EPOCH from the environment;
# else the commit's, from git or the archive; else none, and the dates are
# the build's. STAMP_DIR/files.cmake, written at configure time, lists the
# files to configure: template, output, newline style.

include(${CMAKE_CURRENT_LIST_DIR}/WriteChanged.cmake)

set(commit "$ENV{BIN2DEC_COMMIT}")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# git only where the source tree is its own work tree (a worktree's .git is
# a file), not a folder inside another's.
find_program(GIT git)
set(git_tree FALSE)
if(GIT)
  execute_process(
    COMMAND ${GIT} rev-parse --show-toplevel
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE top
    RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH ${SOURCE_DIR} source)
  if(rc EQUAL 0)
    file(REAL_PATH ${top} top)
    if(top STREQUAL source)
      set(git_tree TRUE)
    endif()
  endif()
endif()
if(git_tree)
  if(commit STREQUAL "")
    execute_process(
      COMMAND ${GIT} rev-parse HEAD
      WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE commit
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Tracked files that differ from the commit make another release.
    execute_process(
      COMMAND ${GIT} diff --quiet HEAD --
      WORKING_DIRECTORY ${SOURCE_DIR}
      RESULT_VARIABLE dirty ERROR_QUIET)
    if(NOT commit STREQUAL "" AND NOT dirty EQUAL 0)
      string(APPEND commit " with changes not committed")
    endif()
  endif()
  if(epoch STREQUAL "")
    execute_process(
      COMMAND ${GIT} log -1 --format=%ct
      WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
else()
  # Two lines, which git archive fills in: the commit and its time.
  file(STRINGS ${SOURCE_DIR}/cmake/commit.txt archived)
  list(LENGTH archived n)
  if(n EQUAL 2)
    list(GET archived 0 archived_commit)
    list(GET archived 1 archived_epoch)
    if(commit STREQUAL "" AND archived_commit MATCHES "^[0-9a-f]+$")
      set(commit ${archived_commit})
    endif()
    if(epoch STREQUAL "" AND archived_epoch MATCHES "^[0-9]+$")
      set(epoch ${archived_epoch})
    endif()
  endif()
endif()
if(commit STREQUAL "")
  set(commit "an unknown commit")
endif()
write_changed(${STAMP_DIR}/commit "${commit}\n")
write_changed(${STAMP_DIR}/epoch "${epoch}\n")

# The dates of that time, in UTC: the man page's (December 20, 2026) and the
# Debian changelog's (Sun, 20 Dec 2026 12:03:06 +0000).
if(NOT epoch STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
string(TIMESTAMP BIN2DEC_MAN_DATE "%B %d, %Y" UTC)
string(REGEX REPLACE " 0([1-9]), " " \\1, " BIN2DEC_MAN_DATE
                     "${BIN2DEC_MAN_DATE}")
string(TIMESTAMP BIN2DEC_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(BIN2DEC_COMMIT "${commit}")

# configure_file writes its output only where it has changed.
include(${STAMP_DIR}/files.cmake)
while(stamped)
  list(POP_FRONT stamped in out style)
  configure_file(${in} ${out} @ONLY NEWLINE_STYLE ${style})
endwhile()
