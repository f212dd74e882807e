#!/usr/bin/env bash
# The desktop player's whole-process CPU (all threads) in a real window under Xvfb, over
# SECONDS_PER_CASE (default 20) seconds each: the Home screen left alone, five slot spinners
# turning, and the game in the background. Prints one line per case, in percent of one core.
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

Xvfb "$display" -screen 0 1200x1000x24 >/dev/null 2>&1 &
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
    local name=$1 slots=$2 background=$3 dir="$work/$2$3"
    arrange "$dir" "$slots"
    DISPLAY=$display "$player" --size "$size" ${renderer:+--renderer "$renderer"} --data-dir "$dir" --resources "$build/resources" --network off \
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
    awk -v a="$before" -v b="$after" -v s="$seconds" -v hz="$hz" -v n="$name" -v z="$size" \
        -v r="${renderer:-auto}" 'BEGIN { printf "%-28s %s %-3s  %6.1f %% of a core\n", n, z, r, (b - a) * 100 / hz / s }'
}

measure "idle Home" 0 no
measure "five slot spinners turning" 5 no
measure "in the background" 0 yes
