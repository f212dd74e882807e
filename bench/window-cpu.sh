#!/usr/bin/env bash
# The desktop player's whole-process CPU (all threads) in a real window under Xvfb, over
# SECONDS_PER_CASE (default 20) seconds each: the Home screen left alone, five slot spinners
# turning, and the game in the background; beside the turning case, the same frames drawn
# headless (--headless --render), and the window's cost over that. Prints one line per case, in
# percent of one core (10 % is 100 CPU-ms/s).
# The player picks its renderer (on Xvfb, whose OpenGL is Mesa's llvmpipe, the CPU one);
# RENDERER=gl or RENDERER=cpu passes --renderer.
set -euo pipefail

root=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
build=${WHIRLIGO_BUILD_DIR:-$root/build/default}
player=$build/desktop/whirligo-player
seconds=${SECONDS_PER_CASE:-20}
size=${SIZE:-432x768}
renderer=${RENDERER:-}
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

# A screen that holds the whole window, so that the X server draws all of it.
screen_w=$(( ${size%x*} > 1200 ? ${size%x*} : 1200 ))
screen_h=$(( ${size#*x} + 100 > 1000 ? ${size#*x} + 100 : 1000 ))
Xvfb "$display" -screen 0 "${screen_w}x${screen_h}x24" >/dev/null 2>&1 &
xvfb=$!
sleep 1

# A game past the first start and the guide: the stock tables, with spinners 10002 to 10006
# owned and, for the turning case, in the five slots.
arrange() {
    local dir=$1 slots=$2
    mkdir -p "$dir"
    cp "$build/resources/res/plist/SpinnerModel.plist" "$build/resources/res/plist/Cardslot.plist" "$dir/"
    python3 - "$dir" "$slots" <<'PY'
import plistlib, sqlite3, sys
d, slots = sys.argv[1], int(sys.argv[2])
db = sqlite3.connect(d + "/preferences.sqlite3")
db.execute("CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
for key, kind, value in [("AppFirstOpen", "boolean", 0), ("_isGuideFinish", "boolean", 1),
                         ("_LastDayOpenData", "integer", 1)]:
    db.execute("INSERT OR REPLACE INTO preferences VALUES (?, ?, ?)", (key, kind, value))
db.commit()
db.close()
spinners = plistlib.load(open(d + "/SpinnerModel.plist", "rb"))
cards = plistlib.load(open(d + "/Cardslot.plist", "rb"))
for i in range(5):
    sid = str(10002 + i)
    spinners[sid]["SpinnerIsUnLocked"] = True
    if i < slots:
        spinners[sid]["SpinnerIsUsed"] = True
        slot = cards["Cardslot_%d" % (i + 1)]
        slot.update(currentSlotSpinnerId=sid, isSlotEmpty=False, isSlotUnLocked=True, isCanUnLocked=False)
for name, table in [("SpinnerModel.plist", spinners), ("Cardslot.plist", cards)]:
    with open(d + "/" + name, "wb") as f:
        plistlib.dump(table, f)
PY
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
    local name=$1 slots=$2 background=$3 dir="$work/$2$3${4:-}"
    local mode=${4:-window}
    arrange "$dir" "$slots"
    local headless=()
    [ "$mode" = headless ] && headless=(--headless --render)
    DISPLAY=$display "$player" "${headless[@]}" --size "$size" ${renderer:+--renderer "$renderer"} --data-dir "$dir" --resources "$build/resources" --network off \
        >/dev/null 2>&1 &
    local pid=$!
    sleep 3
    if [ "$background" = yes ]; then
        local window
        window=$(DISPLAY=$display xdotool search --pid "$pid" | head -1)
        DISPLAY=$display xdotool key --window "$window" b
        sleep 1
    fi
    local before after hz
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    last=$(awk -v a="$before" -v b="$after" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.1f", (b - a) * 100 / hz / s }')
    printf "%-36s %s %-4s  %6.1f %% of a core\n" "$name" "$size" "${renderer:-auto}" "$last"
}

measure "idle Home" 0 no
measure "five slot spinners turning" 5 no
windowed=$last
measure "five slot spinners turning, headless" 5 no headless
awk -v w="$windowed" -v h="$last" 'BEGIN { if (h > 0) printf "%-36s %.2f x\n", "window over headless", w / h }'
measure "in the background" 0 yes
