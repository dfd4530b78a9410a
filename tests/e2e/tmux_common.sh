# Shared by the terminal tests: the binary directory (first argument), a
# private tmux server, a work directory removed at the end, the python3 that
# runs the checks, the user's directory of the program drive ($work/user),
# and wait_for TEXT (until the pane shows it).
# Callers set `session` before sourcing.
bin=$(cd "${1:?usage: $0 BUILD_BIN_DIR}" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
py=/usr/bin/python3
[ -x "$py" ] || py=python3

socket="qivo-$session-$$"
work=$(mktemp -d)
# A shell in the session may still write its history into the work
# directory after kill-server returns: a second try once it is gone.
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT
# The user's layer of the program drive: what the programs write there stays
# in the work directory (the shipped directory is never written).
export QIVO_USER_DIR="$work/user"

wait_for() {
  for _ in $(seq 100); do
    tmux -L "$socket" capture-pane -p -t "$session" | grep -q "$1" && return 0
    sleep 0.1
  done
  echo "timed out waiting for $1"; tmux -L "$socket" capture-pane -p -t "$session"; exit 1
}
