#!/usr/bin/env bash
# The suite installed into a temporary prefix, its shipped tree made
# read-only, and used by a user whose home is a temporary directory (a real
# unprivileged user, nobody, when the test runs as root): QIVOFD writes
# QIVOFONT.CFG into the user's directory and the font service reads that
# one; DIRLIST then EACHDO works; QIVOLT saves QIVO60.DAT; QIVOZZ saves a
# made character and shows it again in its next run; QIVOCHK names the file
# the user's copy stands in for; the shipped tree is byte for byte what the
# install put there.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d)
socket="qivo-user-layer-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  chmod -R u+w "$stage"
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "user layer test: $*" >&2; exit 1; }
command -v tmux >/dev/null || fail "tmux is not installed (scripts/packages.txt)"

prefix="$stage/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
shipped="$prefix/share/qivo"
bin="$prefix/bin"
[ -f "$shipped/QIVOFONT.CFG" ] || fail "nothing installed in $shipped"
chmod -R a-w "$shipped"
fingerprint() {
  (cd "$shipped" && find . -printf '%M %p\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
fingerprint > "$stage/before.txt"

home="$stage/home"
work="$stage/work"
user_dir="$home/.local/share/qivo"
mkdir -p "$home" "$work/UCDOS" "$work/LIST"
# A 16-dot library of blank glyphs: QIVOFD takes it (C: is searched before
# Q:), so a glyph drawn through the user's QIVOFONT.CFG is blank.
head -c "$(stat -c %s "$shipped/HZK16")" /dev/zero > "$work/UCDOS/HZK16"
printf '\xb0\xa1' > "$work/A.TXT"  # 啊
printf 'one\r\n' > "$work/LIST/ONE.TXT"
printf 'two\r\n' > "$work/LIST/TWO.TXT"

user_env=(env -u QIVO_USER_DIR -u QIVO_HOME -u XDG_DATA_HOME HOME="$home" QIVO_DRIVES="C=$work"
  QIVO_DISPLAY=none QIVO_CLOCK=virtual LANG=C.UTF-8)
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  # Root writes anywhere: the user is nobody, who cannot write the tree.
  chmod 755 "$stage"
  chown -R 65534:65534 "$home" "$work"
  as_user() { (cd "$work" && setpriv --reuid=65534 --regid=65534 --clear-groups "${user_env[@]}" "$@"); }
  who="nobody"
else
  as_user() { (cd "$work" && "${user_env[@]}" "$@"); }
  who="$(id -un)"
fi

# The font service draws through the shipped QIVOFONT.CFG.
as_user "$bin/glyphvw" A.TXT SHIPPED.PNG >/dev/null || fail "glyphvw failed"
# QIVOFD searches while it reads the keyboard: the wait lets the search
# end before Y (write the configuration) and X (leave) are typed.
as_user env QIVO_KEYS='{wait 200}y{wait 50}x' "$bin/qivofd" >/dev/null || fail "qivofd failed"
[ -f "$user_dir/QIVOFONT.CFG" ] || fail "QIVOFD wrote no QIVOFONT.CFG into $user_dir"
iconv -f gb2312 -t utf-8 "$user_dir/QIVOFONT.CFG" | sed -n 12p | grep -q '^C:\\UCDOS\\HZK16 ' ||
  fail "the user's QIVOFONT.CFG does not name C:\\UCDOS\\HZK16"
as_user "$bin/glyphvw" A.TXT USER.PNG >/dev/null || fail "glyphvw failed"
cmp -s "$work/SHIPPED.PNG" "$work/USER.PNG" &&
  fail "the font service drew as before: it did not read the user's QIVOFONT.CFG"

# QIVOCHK checks the shipped files and names the one the user's copy hides.
as_user env QIVO_KEYS='{wait 5000}{Enter}' QIVO_SCREEN="$work/screens" "$bin/qivochk" >/dev/null ||
  fail "qivochk failed"
grep -h -A2 "以下文件被用户的副本代替或删除" "$work"/screens/*.txt | grep -q "QIVOFONT.CFG" ||
  fail "QIVOCHK does not name QIVOFONT.CFG as replaced by the user's copy"
grep -q "以下重要文件" "$work"/screens/*.txt && fail "QIVOCHK finds shipped files missing or changed"

# Deleting the user's copy gives the shipped one back.
as_user "$bin/command" /c 'DEL Q:\QIVOFONT.CFG' >/dev/null || fail "DEL failed"
as_user "$bin/glyphvw" A.TXT AGAIN.PNG >/dev/null || fail "glyphvw failed"
cmp -s "$work/SHIPPED.PNG" "$work/AGAIN.PNG" || fail "the shipped QIVOFONT.CFG is not back"

# DIRLIST then EACHDO, the first thing the issue saw fail.
as_user "$bin/dirlist" 'LIST\*.TXT' >/dev/null || fail "dirlist failed"
[ -f "$user_dir/EACHDO.NAM" ] || fail "no EACHDO.NAM in $user_dir"
typed=$(as_user "$bin/eachdo" TYPE '##') || fail "eachdo failed"
[ "$(printf '%s' "$typed" | tr -d '\r')" = "$(printf 'one\ntwo')" ] || fail "eachdo typed: $typed"

# QIVOLT's display set-up saves the editor's QIVO60.DAT twice (the second
# save deletes the user's copy, uncovering the shipped file, and renames its
# new file over it).
for _ in 1 2; do
  as_user "$bin/qivolt" 1 E A E 30 >/dev/null || fail "qivolt 1 failed"
done
[ -f "$user_dir/QIVO60.DAT" ] || fail "no QIVO60.DAT in $user_dir"
cmp -s "$user_dir/QIVO60.DAT" "$shipped/QIVO60.DAT" && fail "the user's QIVO60.DAT is the shipped one"

# QIVOZZ: 口U40 木D50 made with the picker and saved, then in the next run's
# list of made characters, in a terminal.
plus() { printf '+%.0s' $(seq "$1"); }
as_user env QIVO_XMS=16M \
  QIVO_KEYS="{Down}{Enter}kou{Enter}{Right}{Enter}U$(plus 24){Down}{Enter}mu{Enter}{Right 11}{Enter}D$(plus 34){Up}{Esc}" \
  "$bin/qivozz" >/dev/null || fail "qivozz failed"
printf '\xd7\xfe:\xbf\xdaU40\xc4\xbeD50\r\n\x1a' | cmp -s - "$user_dir/QIVOZZ.HZK" ||
  fail "QIVOZZ.HZK in $user_dir holds $(od -c "$user_dir/QIVOZZ.HZK" | head -2)"
printf -v line '%q ' "${user_env[@]}"
if [ "$who" = nobody ]; then line="setpriv --reuid=65534 --regid=65534 --clear-groups $line"; fi
tmux -L "$socket" -f /dev/null new-session -d -s zz -x 100 -y 30 \
  "cd '$work' && $line QIVO_DISPLAY=terminal QIVO_XMS=16M '$bin/qivozz'; echo EXIT=\$?; sleep 60"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p -t zz | grep -q ':口U40木D50' && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p -t zz | grep -q ':口U40木D50' ||
  fail "the next QIVOZZ does not list the made character: $(tmux -L "$socket" capture-pane -p -t zz)"
tmux -L "$socket" kill-server

fingerprint > "$stage/after.txt"
diff "$stage/before.txt" "$stage/after.txt" >&2 || fail "the shipped tree changed"
echo "user layer test: ok (as $who; the user's files: $(cd "$user_dir" && ls | tr '\n' ' '))"
