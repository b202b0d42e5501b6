#!/bin/sh
# Grades the FIC3000 tuning of a learner's saved configuration, headless:
#   exercises/grade.sh LEARNER.dat [SCORES.csv]
# It runs KORVAL in exercise mode (/X) on the exercise's own plant (flowex.dat beside this
# script) with the controller settings of the learner's configuration, makes a setpoint step
# and a load step on the flow loop, appends the score lines of both to SCORES.csv (default:
# scores.csv) and prints the grade, 0 to 100. KORVAL names the program (default: the build
# next to this folder). Exit status 0 when graded, 2 when it could not grade. For another
# exercise: the exercise file, `graded`, the keystrokes, `settle` and `run`, and the grade's
# references (exercises/README.md, "Making your own").
set -eu

usage() {
    echo "usage: $0 LEARNER.dat [SCORES.csv]" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
learner=$1
scores=${2:-scores.csv}
here=$(cd "$(dirname "$0")" && pwd)
korval=${KORVAL:-$here/../build/src/app/korval}
# The program runs from a folder of its own, where a relative name would mean nothing.
case $korval in /*) ;; *) korval=$(pwd)/$korval ;; esac
# The plant the learner was given; a copy of this script for another exercise names its file.
exercise=$here/flowex.dat
[ -r "$learner" ] || { echo "$0: cannot read $learner" >&2; exit 2; }
# A pipe or a device has no size to read and would hold the script there.
[ -f "$learner" ] || { echo "$0: $learner is not a KORVAL configuration" >&2; exit 2; }
# A configuration is 3364 bytes; KORVAL would quietly grade its defaults instead of another file.
[ "$(wc -c < "$learner")" -eq 3364 ] || { echo "$0: $learner is not a KORVAL configuration" >&2; exit 2; }
[ -x "$korval" ] || { echo "$0: no KORVAL program at $korval (set KORVAL)" >&2; exit 2; }
[ -r "$exercise" ] && [ "$(wc -c < "$exercise")" -eq 3364 ] ||
    { echo "$0: no exercise configuration at $exercise" >&2; exit 2; }
# Known before the run that the scores can be kept (created empty if new, and taken away again
# if nothing comes to be kept in it).
[ -e "$scores" ] && made= || made=1
# Lines appended to a file of another kind (a configuration named by mistake) would spoil it.
if [ -f "$scores" ] && [ -s "$scores" ] && [ "$(head -c 7 "$scores")" != "time_s," ]; then
    echo "$0: $scores holds no scores (it does not begin time_s,)" >&2
    exit 2
fi
( : >> "$scores" ) 2>/dev/null || { echo "$0: cannot write $scores" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -z "$made" ] || [ -s "$scores" ] || rm -f "$scores"' EXIT
# The exercise's plant, its hidden dynamics and the other loops' tuning included, whatever the
# learner's file says of them; of the learner's file only the graded loop's controller settings:
# gain or band, integral, derivative and deadband (bytes 72 to 103 of the loop's record) and the
# units they are in (bytes 222 and 223). The loops' records are 1082 bytes each, the first from
# byte 38. (A slower level tuning of the learner's let the tank run low at the start and trip
# the outlet pump, which left nothing of the flow loop to grade.)
graded=2
tag=$(echo LIC1000 PIC2000 FIC3000 | cut -d' ' -f$((graded + 1)))
cp "$exercise" "$work/graded.dat"
take() {
    dd if="$learner" of="$work/graded.dat" bs=1 skip="$1" seek="$1" count="$2" conv=notrunc \
        2>/dev/null || { echo "$0: cannot take the tuning from $learner" >&2; exit 2; }
}
take $((38 + 1082 * graded + 72)) 32
take $((38 + 1082 * graded + 222)) 2

# Screen pixels of the main window's buttons (script coordinates are 640x350 pixels).
loop='click 28 273'
setup='click 132 273'
# Simulated seconds: the plant settles, then each step runs this long. At the grading's own
# rates (below) a second waited is ten simulated seconds.
settle=600
run=300
tenth() { awk -v s="$1" 'BEGIN { print s / 10 }'; }
# Each typed value is followed by Down, never Enter: a value that fills its field ends the
# edit by itself, and an Enter after it would confirm the dialog there and then.
{
    # The grading's timing, whatever the exercise was saved with: a controller step of 0.25 s
    # and a simulation rate of 0.025 s.
    echo "$setup"; echo 'key Down'; echo 'key Down'
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 0.25'
    echo 'key Down'; echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 0.025'
    echo 'key Down'; echo 'key Enter'
    # LIC1000 in AUTO at 100 inches holds the tank.
    echo 'key F2'; echo "$loop"
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 100.'
    echo 'key Down'; echo 'key Down'; echo 'key Down'; echo 'key Space'; echo 'key Enter'
    # PIC2000 in MANL at 70 %: its valve is the recirculation, the load of the second step.
    echo 'key F3'; echo "$loop"
    echo 'key Down'; echo 'key Down'
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 70.'
    echo 'key Down'; echo 'key Down'; echo 'key Space'; echo 'key Enter'
    # FIC3000 in AUTO at 150 GPM, then the plant settles.
    echo 'key F4'; echo "$loop"
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 150.'
    echo 'key Down'; echo 'key Down'; echo 'key Down'; echo 'key Space'; echo 'key Enter'
    echo 'key Space'; echo "wait $(tenth "$settle")"; echo 'key Space'
    # The setpoint step: 150 to 200 GPM.
    echo "$loop"
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 200.'; echo 'key Down'; echo 'key Enter'
    echo 'key Space'; echo "wait $(tenth "$run")"; echo 'key Space'
    echo 'score scores.csv'
    # The load step: the recirculation valve from 70 % to 40 % (75 GPM less taken off the
    # flow).
    echo 'key F3'; echo "$loop"
    echo 'key Down'; echo 'key Down'
    echo 'key Space'; echo 'key Ctrl-Home'; echo 'type 40.'; echo 'key Down'; echo 'key Enter'
    echo 'key Space'; echo "wait $(tenth "$run")"; echo 'key Space'
    echo 'score scores.csv'
} > "$work/grade.txt"

if ! (cd "$work" && KORVAL_VIDEO=headless KORVAL_SEED=1 KORVAL_SCRIPT=grade.txt \
        "$korval" /X graded.dat > run.txt 2>&1); then
    echo "$0: the run failed:" >&2
    cat "$work/run.txt" >&2
    exit 2
fi
[ -s "$work/scores.csv" ] || { echo "$0: the run wrote no scores" >&2; exit 2; }

# The grade, from the graded loop's two responses (the last setpoint line, the last load line),
# which must have been written when the script said (a line that missed its dialog sets the
# whole run off its course):
#   40 points  setpoint step: 40 * min(1, 600 / IAE), times 1 - (overshoot - 5) / 20 when it
#              overshoots by more than 5 % (nothing left at 25 %)
#   40 points  load step: 40 * min(1, 200 / IAE)
#   10 points  the setpoint step settled (2 %) within its five minutes
#   10 points  the load step recovered (back within 2 % of the range) within its five minutes
# An empty field is a figure not reached in the time given.
grade=$(awk -F, -v tag="$tag" -v spat=$((settle + run)) -v ldat=$((settle + 2 * run)) '
    $2 == tag && $3 == "setpoint" { sp_iae = $4; sp_os = $6; sp_settle = $8; sp = $1 }
    $2 == tag && $3 == "load"     { ld_iae = $4; ld_rec = $10; ld = $1 }
    function least(a, b) { return a < b ? a : b }
    function off(t, want) { return t < want - 1 || t > want + 1 }
    END {
        if (sp == "" || ld == "") {
            print "no setpoint or load response of " tag " to grade (a pump stopped by a level alarm?)" > "/dev/stderr"
            exit 2
        }
        if (off(sp, spat) || off(ld, ldat)) {
            printf "the run went off its course: scores at %s s and %s s, not at %d s and %d s\n", sp, ld, spat, ldat > "/dev/stderr"
            exit 2
        }
        setpoint = 40 * (sp_iae > 0 ? least(1, 600 / sp_iae) : 1)
        if (sp_os > 5) setpoint *= (sp_os >= 25 ? 0 : 1 - (sp_os - 5) / 20)
        load = 40 * (ld_iae > 0 ? least(1, 200 / ld_iae) : 1)
        settled = (sp_settle == "") ? 0 : 10
        recovered = (ld_rec == "") ? 0 : 10
        printf "%s grade: %.1f / 100 (setpoint IAE %.1f, overshoot %.1f %%, %s; load IAE %.1f, %s)\n",
               tag, setpoint + load + settled + recovered, sp_iae, sp_os,
               (sp_settle == "" ? "not settled" : "settled in " sp_settle " s"), ld_iae,
               (ld_rec == "" ? "not recovered" : "recovered in " ld_rec " s")
    }' "$work/scores.csv") || exit 2

# A graded run's lines go to SCORES.csv, its header only when that file is new or empty, and on
# a line of their own when its last line has no end.
keep() {
    if [ ! -s "$scores" ]; then cat "$work/scores.csv"
    else
        [ -z "$(tail -c 1 "$scores")" ] || echo
        tail -n +2 "$work/scores.csv"
    fi >> "$scores"
}
keep 2>/dev/null || { echo "$0: cannot write the scores to $scores" >&2; exit 2; }
echo "$grade"
