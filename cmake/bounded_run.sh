#!/bin/sh
# Runs one test command with bounds on what a runaway can leave behind: no file
# it writes may grow past the limit (the writer then dies of SIGXFSZ instead of
# filling the disk), no core files, and the tests' own temporary files go to a
# folder in the build tree, where a test that was killed leaves them in sight.
# TMPDIR stays as it is: Wine keeps its server's socket there.
#   bounded_run.sh TEMP_DIR MAX_FILE_BYTES COMMAND [ARG...]
tmp=$1 max_bytes=$2
shift 2
mkdir -p "$tmp" || exit 1
# POSIX sh counts the file size limit in blocks of 512 bytes.
ulimit -f $((max_bytes / 512)) || exit 1
ulimit -c 0 || exit 1
TEST_TMPDIR=$tmp
export TEST_TMPDIR
exec "$@"
