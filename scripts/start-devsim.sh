# Sourced by ./run (bash): start_devsim LOG RECORDERS CAMERAS COMMAND...
# Starts COMMAND (devsim) in the background and waits until it prints one line per recorder
# and camera, the sign that it listens. Its output goes to LOG.starting until then and is
# renamed to LOG after: a devsim that cannot start (another one holds the ports) leaves the
# log of the running one alone. Sets devsim_pid; on success returns 0, else prints the output
# to stderr, sets devsim_taken_port when a port was taken and returns 1.
start_devsim() {
  local log=$1 recorders=$2 cameras=$3
  shift 3
  local starting=$log.starting ready=0
  devsim_taken_port=""
  "$@" >"$starting" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 1 300); do
    if [ "$(grep -c '^recorder [0-9]*: ' "$starting" || true)" -ge "$recorders" ] &&
      [ "$(grep -c '^camera [0-9]*: ' "$starting" || true)" -ge "$cameras" ]; then
      ready=1
      break
    fi
    kill -0 "$devsim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ $ready -eq 0 ]; then
    if kill -0 "$devsim_pid" 2>/dev/null; then
      kill -TERM "$devsim_pid" 2>/dev/null || true
    fi
    wait "$devsim_pid" 2>/dev/null || true
    devsim_pid=""
    cat "$starting" >&2
    devsim_taken_port=$(sed -n \
      's/^devsim: cannot listen on [0-9.]*:\([0-9]*\): .*Address already in use.*/\1/p' \
      "$starting" | head -1)
    rm -f -- "$starting"
    return 1
  fi
  # devsim goes on writing into the renamed file.
  mv -f -- "$starting" "$log"
}
