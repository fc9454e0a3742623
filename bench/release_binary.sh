# Sourced by the bench scripts: sets $tierlog to the binary that
# TIERLOG_BINARY names, or builds the release binary and takes that.
if [ -n "${TIERLOG_BINARY:-}" ]; then
  tierlog=$(realpath "$TIERLOG_BINARY")
else
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
  tierlog=$PWD/build/release/src/run/tierlog
fi
