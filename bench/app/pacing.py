#!/usr/bin/env python3
"""Real pacing of korval on the sdl host under Xvfb.

Runs the program for DURATION real seconds in the trend view and in the overview, running,
and stopped. Reports simulation steps per real second and the CPU time the program used, as
a share of one core: over the whole run (start-up included) and in the steady state (from 3 s
after start to 1 s before the end); and what the X server spent showing the picture meanwhile.
Steps per second come from the simulated time shown (whole seconds, 0.25 s a step with the
defaults) at 3 s after the start and DURATION seconds later, so they are good to
4 / DURATION steps per second; bench_mainloop pace counts the steps themselves.

usage: bench/app/pacing.py [path/to/korval] [duration-seconds]
"""
import os, subprocess, sys, tempfile, time

binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/src/app/korval")
duration = int(sys.argv[2]) if len(sys.argv) > 2 else 20

def seconds(hms):
    h, m, s = (int(p) for p in hms.split(":"))
    return h * 3600 + m * 60 + s

def cpu_ticks(pid):
    """User and system clock ticks the process has used so far, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None

def cell_text(row, col, n):
    return row[col:col + n]

# Xvfb picks a free display number and writes it to the pipe once it is ready.
rfd, wfd = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1600x1200x24",
                         "-nolisten", "tcp"], pass_fds=(wfd,),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(wfd)
display = ":" + os.read(rfd, 64).decode().strip()
try:
    for case, script in (("trend view, running", "key Alt-G\nkey Space\nwait 3\ntext start.txt\nwait %d\ntext end.txt\nkey Alt-X\n"),
                         ("overview, running", "key Space\nwait 3\ntext start.txt\nwait %d\ntext end.txt\nkey Alt-X\n"),
                         ("stopped", "wait 3\ntext start.txt\nwait %d\ntext end.txt\nkey Alt-X\n")):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "s.script"), "w") as f:
                f.write(script % duration)
            env = dict(os.environ, DISPLAY=display, KORVAL_VIDEO="sdl", KORVAL_SCRIPT="s.script",
                       KORVAL_SEED="1")
            start = time.monotonic()
            x0 = cpu_ticks(xvfb.pid)
            p = subprocess.Popen([binary], cwd=d, env=env)
            steady = None
            if duration > 5:
                time.sleep(3)
                c0, t0 = cpu_ticks(p.pid), time.monotonic()
                time.sleep(duration - 4)
                c1, t1 = cpu_ticks(p.pid), time.monotonic()
                if c0 is not None and c1 is not None:
                    steady = 100.0 * (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)
            _, status, usage = os.wait4(p.pid, 0)
            wall = time.monotonic() - start
            x1 = cpu_ticks(xvfb.pid)
            xcpu = (x1 - x0) / os.sysconf("SC_CLK_TCK") if x0 is not None and x1 is not None else 0.0
            rows = open(os.path.join(d, "end.txt"), encoding="utf-8").read().split("\n")
            first = open(os.path.join(d, "start.txt"), encoding="utf-8").read().split("\n")
            real = seconds(rows[1][69:77])
            sim = seconds(rows[2][69:77]) - seconds(first[2][69:77])
            cpu = usage.ru_utime + usage.ru_stime
            print("%-20s real %3d s  simulated %4d s  steps/s %6.2f  cpu %.2f s of %.1f s wall = %.2f%% of a core"
                  "  (steady %s)  X server %.2f%%"
                  % (case, real, sim, (sim / 0.25) / duration if real else 0.0, cpu, wall,
                     100.0 * cpu / wall, "%.2f%%" % steady if steady is not None else "n/a",
                     100.0 * xcpu / wall))
finally:
    xvfb.terminate()
    xvfb.wait()
