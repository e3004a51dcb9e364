#!/usr/bin/env bash
# ./run without doing anything: its syntax, the plan of --dry-run and the options it
# refuses. The script runs from a copy in an empty folder, so that nothing it might make
# (build/, demo/) can touch the checkout.
#
#   check-run.sh PATH/TO/run
set -uo pipefail
source_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_run" "$work/run"
chmod +x "$work/run"
mkdir "$work/scripts"
cp "$(dirname "$source_run")/scripts/start-devsim.sh" "$work/scripts/"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

bash -n "$work/run" || fail "bash -n run"

# Expects the output of a dry run to hold every given text.
expect_plan() {
  local output=$1 text
  shift
  for text in "$@"; do
    grep -qF -- "$text" <<<"$output" || fail "the plan lacks: $text"$'\n'"$output"
  done
}

output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/run" --dry-run 2>&1) ||
  fail "./run --dry-run failed: $output"
expect_plan "$output" \
  "nothing is done" \
  "scripts/setup-deps" \
  "--target Tamok devsim_program demo-folder manuals" \
  "mkdir -p -m 0700 -- $work/demo" \
  "devsim --recorders 2 --channels 4 --port 6036 --alarm-every 5 > demo/devsim.log &" \
  "demo-folder --folder $work/demo --port 6036 --recorders 2 --channels 4" \
  "log in as admin with an empty password, then choose Live" \
  'cd demo && TAMOK_PROGRAM_FOLDER="$PWD" TAMOK_DEVICE_SEARCH=destination=127.0.0.1 ../build/bin/Tamok' \
  'xvfb-run -a -s "-screen 0 1280x1024x24" ./run'
grep -q "rm -rf" <<<"$output" && fail "a plan without --fresh removes something"
[ -e "$work/demo" ] && fail "the dry run made demo/"
[ -e "$work/build" ] && fail "the dry run made build/"

output=$(DISPLAY=:0 "$work/run" --dry-run --fresh --recorders 3 --channels 2 --port 7000 2>&1) ||
  fail "./run --dry-run with options failed: $output"
expect_plan "$output" \
  "rm -rf -- $work/demo" \
  "devsim on 127.0.0.1:7000-7002" \
  "devsim --recorders 3 --channels 2 --port 7000" \
  "demo-folder --folder $work/demo --port 7000 --recorders 3 --channels 2"
grep -q "xvfb-run" <<<"$output" && fail "a plan with a display suggests xvfb-run"

# IP cameras on the ports after the recorders, in devsim and in the demo folder.
output=$(DISPLAY=:0 "$work/run" --dry-run --recorders 2 --cameras 3 --port 7000 2>&1) ||
  fail "./run --dry-run --cameras failed: $output"
expect_plan "$output" \
  "devsim --recorders 2 --channels 4 --port 7000 --cameras 3 --alarm-every 5 > demo/devsim.log &" \
  "demo-folder --folder $work/demo --port 7000 --recorders 2 --channels 4 --cameras 3 --camera-port 7002"

# Refused options: exit code 2 and the reason.
while IFS='|' read -r options reason; do
  read -ra words <<<"$options"
  output=$("$work/run" --dry-run "${words[@]}" 2>&1)
  code=$?
  [ $code -eq 2 ] || fail "./run $options: exit code $code, not 2"
  grep -qF -- "$reason" <<<"$output" || fail "./run $options does not say: $reason"$'\n'"$output"
done <<'CASES'
--cameras 65|--cameras must be a number from 0 to 64
--port 65530 --recorders 2 --cameras 5|go past 65535
--port 0|--port must be a number from 1 to 65535
--port 65535 --recorders 2|go past 65535
--recorders 65|--recorders must be a number from 1 to 64
--channels 0|--channels must be a number from 1 to 128
--channels 4x|--channels must be a number
--port|--port needs a value
--bogus|unknown option --bogus
CASES

# Starting devsim, with stand-ins for it: one that finds its port taken leaves the log of
# the devsim already running as it was; one that listens gets the log.
(
  source "$work/scripts/start-devsim.sh"
  log=$work/devsim.log
  echo "recorder 1: the running one's line" >"$log"
  if start_devsim "$log" 1 0 sh -c \
    'echo "devsim: cannot listen on 127.0.0.1:6036: Address already in use"; exit 1' 2>/dev/null; then
    fail "start_devsim succeeded with the port taken"
  fi
  [ "$devsim_taken_port" = 6036 ] || fail "the taken port is '$devsim_taken_port', not 6036"
  [ "$(cat "$log")" = "recorder 1: the running one's line" ] ||
    fail "a devsim that could not start changed the running one's log: $(cat "$log")"
  [ -e "$log.starting" ] && fail "the failed start left $log.starting"

  start_devsim "$log" 2 1 sh -c \
    'echo "recorder 1: a"; echo "recorder 2: b"; echo "camera 1: c"; sleep 30' ||
    fail "start_devsim did not see the stand-in listen"
  [ "$(grep -c '^recorder\|^camera' "$log")" -eq 3 ] || fail "the log lacks the new lines: $(cat "$log")"
  [ -n "$devsim_pid" ] && kill "$devsim_pid" && wait "$devsim_pid" 2>/dev/null
  exit $status
) || status=1

[ $status -eq 0 ] && echo "run: syntax, plan and refusals as expected"
exit $status
