#!/usr/bin/env bash
# Under Xvfb, with real X input (xdotool): opens the about box of about-demo, clicks
# each legal-document button, checks that its dialog comes up under its title, and
# closes it with its Close button. Pictures of each screen are left in OUT_DIR.
#   about_demo_check.sh ABOUT_DEMO OUT_DIR
# Exit 0 when every document opened and closed, 1 otherwise, 77 without Xvfb/xdotool.
set -euo pipefail
demo_program=$1
out=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$out"
mkdir -p "$out"
report=$out/report.txt

display=
for n in $(seq 120 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }
Xvfb ":$display" -screen 0 1600x1600x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
demo=
cleanup() {
    [ -n "$demo" ] && kill "$demo" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "FAIL: $*"; echo "--- report"; cat "$report"; exit 1; }

# Waits until the report shows the window with this title (the count-th time).
wait_window() {
    local title=$1 count=$2
    for _ in $(seq 100); do
        [ "$(grep -c "^window \"$title\"$" "$report" || true)" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "window \"$title\" did not come up"
}

# Clicks the button with this text in the latest report of the window.
click_button() {
    local title=$1 text=$2 pos
    pos=$(awk -v w="window \"$title\"" -v b="button \"$text\"" '
        $0 == w { inside = 1; next } /^window / { inside = 0 }
        inside && index($0, b " ") == 1 { n = split($0, f, " "); p = f[n-1] " " f[n] }
        END { print p }' "$report")
    [ -n "$pos" ] || fail "no button \"$text\" in \"$title\""
    # shellcheck disable=SC2086
    xdotool mousemove --sync $pos click 1
}

window_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

"$demo_program" --shots "$out" --report >"$report" 2>"$out/stderr.txt" &
demo=$!
wait_window "Gridlift about demo" 1
click_button "Gridlift about demo" "About Gridlift..."
wait_window "About" 1

for document in "Legal Notice" "Open Source Notices" "End-User Licence Agreement"; do
    click_button "About" "$document"
    wait_window "$document" 1
    window_shown "$document" || fail "\"$document\" is not on the screen"
    click_button "$document" "Close"
    for _ in $(seq 50); do window_shown "$document" || break; sleep 0.1; done
    window_shown "$document" && fail "\"$document\" stayed open after Close"
    echo "opened and closed: $document"
done
window_shown "About" || fail "the about box closed with a document"
echo "PASS"
