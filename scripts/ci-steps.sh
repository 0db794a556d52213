# Sourced by .ci/run and scripts/ci-extra: runs one CI step under a hard time limit, so that a
# hang or a very slow machine fails that step with a message naming it instead of running into
# the CI job's own limit (90 minutes), which would stop everything without saying where.
#
#   run_step WHO WHAT MINUTES COMMAND...
#
# MINUTES is the step's cap, set far above its normal time. When HANVERTO_CI_DEADLINE (seconds
# since the epoch) is set, the step also ends by then, so the caps of all steps together can
# never outlast the job. Prints how the step ended and how long it took; returns its status.
run_step() {
  local who=$1 what=$2 minutes=$3
  shift 3
  local limit=$((minutes * 60)) cap="its ${minutes}-minute cap"
  if [ -n "${HANVERTO_CI_DEADLINE:-}" ]; then
    local left=$((HANVERTO_CI_DEADLINE - $(date +%s)))
    if [ "$left" -lt "$limit" ]; then
      limit=$((left > 60 ? left : 60))
      cap="the CI budget's deadline ($((limit / 60)) minutes were left of it)"
    fi
  fi
  local start=$SECONDS status=0
  # timeout signals the step's whole process group (builds, ctest and the tests under it), and
  # kills what is still there a minute later.
  timeout --kill-after=60 "$limit" "$@" || status=$?
  local took=$((SECONDS - start))
  local took_text="$((took / 60)) min $((took % 60)) s"
  case $status in
    0) echo "$who: $what passed in $took_text" ;;
    124 | 137) echo "$who: $what hit $cap after $took_text" >&2 ;;
    *) echo "$who: $what failed (exit status $status) after $took_text" >&2 ;;
  esac
  return $status
}
