#pragma once
// A write past the file size limit (RLIMIT_FSIZE, `ulimit -f`) raises SIGXFSZ, whose default
// kills the process without a word and can leave a half-written file behind.
namespace platform {

// Ignores SIGXFSZ, so that such a write fails with EFBIG instead, which the writer reports and
// recovers from like any other write error. For programs that write files; a library leaves
// its host's signals alone.
void ignoreFileSizeSignal();

}  // namespace platform
