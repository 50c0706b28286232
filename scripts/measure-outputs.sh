#!/usr/bin/env bash
# What the outputs cost, measured the way a person sees them: the real
# program (a test build, driven through its automation hook) on a real X
# server (Xorg with the dummy driver, three 1920 x 1080 displays, started
# here), its outputs read back from the screen by the two tools of
# tools/measure, its processor time and memory read from outside.
#
#   bash scripts/measure-outputs.sh [what ...]
#
# what: keys      Space in the control window until the projector's pixels
#                 change (first change) and stop changing (settled), 40 times
#                 (k2f); the program's own render loop, as it ships
#       loop      a looping 1080p30 background under a lyric with the control
#                 window open: the whole process's cores over 20 s (pidstat,
#                 threads included) and the frames per second that reached
#                 the projector (fcad)
#       memory    resident size of the control window and of the output host
#                 over 100 background changes, 1.5 s apart, that alternate
#                 two videos with a picture, every tenth change, the stage
#                 display open beside the projector
#       stall     the same looping background, a 3-s crossfade to the next
#                 lyric begun, then the control window's GUI thread blocked
#                 for 2 s (the automation hook's stall): the frames that
#                 reached the projector during the stall and the longest
#                 interval without a change around it (fcad)
#       host      the same looping background: the output host's cores over
#                 20 s, then the host killed with SIGKILL and the longest
#                 interval without a change on the projector around it (the
#                 outage until the restarted host shows the picture again)
#       latency   bench_OutputHostLatency under the same X server: a slide's
#                 state handed to the output host until the host has drawn it
#                 and until the projector's pixels change, p50 and p99
#       twostarts a lyric on the projector, then the program started a second
#                 time 0.1 s later as a user would: over 20 s, how many output
#                 hosts were started (distinct processes seen) and how often
#                 the projector changed; which programs are left
#       restart   a lyric over a still picture on the projector and the stage
#                 display (the lyric alone) on the third display, the program killed with SIGKILL
#                 and started again: how often the projector and the stage
#                 changed over the kill and 10 s after it, and what the
#                 restarted control window says is live
# (default: keys, loop and memory). OUTPUTS=in-process keeps the outputs
# inside the program (VESPERON_OUTPUTS) for a before/after comparison. BUILD_DIR names the build (default: build; it must be
# a test build, which carries the automation hook); CORES, when set, pins the
# program and the X server to those cores (taskset -c, e.g. CORES=0,1); WRAP,
# when set, runs the program under a wrapper (e.g. WRAP="chrt -f 20").
# Needs root (Xorg), python3, pidstat (sysstat) and the X11 development
# headers for the tools (libx11-dev libxext-dev libxtst-dev); clips are made
# with ffmpeg's libx264 when there is one, else VP8 through GStreamer.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
program=$(realpath "$build_dir/src/Vesperon/vesperon")
tools=tools/measure
what=("$@")
[ ${#what[@]} -eq 0 ] && what=(keys loop memory)

scratch=$(mktemp -d)
source tests/Support/xorg-displays.sh
trap 'xorg_displays_stop; rm -rf "$scratch"' EXIT

cc -O2 -o "$scratch/k2f" "$tools/k2f.c" -lX11 -lXext -lXtst
cc -O2 -o "$scratch/fcad" "$tools/fcad.c" -lX11 -lXext
xorg_displays_start "$scratch/xorg" 3
[ -n "${CORES:-}" ] && taskset -a -p -c "$CORES" "$XORG_DISPLAYS_PID" >/dev/null

# A 1080p30 clip of moving content (every frame differs), 10 s, and a picture.
clip="$scratch/loop.mp4"
if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264; then
  ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 10 \
    -c:v libx264 -pix_fmt yuv420p -preset veryfast "$clip"
else
  clip="$scratch/loop.webm"
  gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=300 ! \
    video/x-raw,width=1920,height=1080,framerate=30/1 ! vp8enc deadline=1 ! webmmux ! filesink location="$clip"
fi
# A second clip of other content: the memory run alternates two players' worth of media.
other="$scratch/other.webm"
gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=150 ! \
  video/x-raw,width=1920,height=1080,framerate=30/1 ! vp8enc deadline=1 ! webmmux ! filesink location="$other"
picture="$scratch/still.png"
ffmpeg -hide_banner -loglevel error -f lavfi -i smptebars=size=1920x1080 -frames:v 1 "$picture"

if [[ " ${what[*]} " == *" latency "* ]]; then
  QT_QPA_PLATFORM=xcb "$build_dir/bench/bench_OutputHostLatency" --benchmark_counters_tabular=true
fi

python3 - "$program" "$scratch" "$clip" "$other" "$picture" "${what[@]}" <<'PYTHON'
import json, os, socket, statistics, subprocess, sys, time

program, scratch, clip, other, picture = sys.argv[1:6]
what = [w for w in sys.argv[6:] if w != 'latency']
if not what:
    sys.exit(0)
pin = os.environ.get('CORES')

home = os.path.join(scratch, 'home')
for folder in ('home', 'data', 'config', 'cache', 'runtime'):
    os.makedirs(os.path.join(home, folder), exist_ok=True)
os.chmod(os.path.join(home, 'runtime'), 0o700)
env = dict(os.environ, HOME=home + '/home', XDG_DATA_HOME=home + '/data', XDG_CONFIG_HOME=home + '/config',
           XDG_CACHE_HOME=home + '/cache', XDG_RUNTIME_DIR=home + '/runtime', QT_QPA_PLATFORM='xcb')
for name in ('QT_QUICK_BACKEND', 'QSG_RENDER_LOOP', 'VESPERON_OUTPUTS'):
    env.pop(name, None)
if os.environ.get('OUTPUTS'):
    env['VESPERON_OUTPUTS'] = os.environ['OUTPUTS']

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
address = os.path.join(home, 'automation')
listener.bind(address)
listener.listen(1)
listener.settimeout(120)
command = os.environ.get('WRAP', '').split() + (['taskset', '-c', pin] if pin else []) + [program, '--automation=' + address]
log = open(os.path.join(scratch, 'program.log'), 'w')
process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
connection, _ = listener.accept()
stream = connection.makefile('rwb')

def send(do, **fields):
    fields['do'] = do
    stream.write((json.dumps(fields) + '\n').encode())
    stream.flush()
    return json.loads(stream.readline())

screens = {s['name']: s['id'] for s in send('screens')['screens']}
# A song of many slides: the corpus's Amazing Grace unless MEASURE_SONG names another.
opened = send('open', path=os.environ.get('MEASURE_SONG', os.path.abspath('../shared/corpus/pro6/Amazing Grace.pro6')))
send('startAudience', display=screens['DUMMY1'])
send('goLive', index=0)
time.sleep(3)

def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

if 'keys' in what:
    # The keys go where the pointer is (no window manager): over the control window.
    out = subprocess.run([os.path.join(scratch, 'k2f'), 'space', '1920', '0', '1920', '1080',
                          str(min(40, opened.get('slideCount', 20) - 2)), '150', '400'],
                         capture_output=True, text=True).stdout
    first = [float(l.split('first_change_ms=')[1].split()[0]) for l in out.splitlines() if 'first_change_ms=' in l]
    settled = [float(l.split('settled_ms=')[1].split()[0]) for l in out.splitlines() if 'settled_ms=' in l]
    first = [v for v in first if v >= 0]
    settled = [v for v in settled if v >= 0]
    print('keys: %d changes seen; first change p50 %.1f ms p99 %.1f ms; settled p50 %.1f ms p99 %.1f ms'
          % (len(first), statistics.median(first), percentile(first, 99), statistics.median(settled),
             percentile(settled, 99)))

if 'loop' in what:
    send('background', path=clip)
    time.sleep(5)
    fcad = subprocess.Popen([os.path.join(scratch, 'fcad'), '1920', '0', '1920', '1080', '20'],
                            stdout=subprocess.PIPE, text=True)
    stat = subprocess.run(['pidstat', '-h', '-u', '-p', str(process.pid), '20', '1'], capture_output=True,
                          text=True).stdout
    shown = fcad.communicate()[0].strip()
    lines = [l for l in stat.splitlines() if l.strip() and not l.startswith('#') and str(process.pid) in l]
    cores = float(lines[-1].split()[7]) / 100 if lines else float('nan')
    print('loop: %.2f cores (whole process, threads included); shown on the projector: %s' % (cores, shown))

def fcad(seconds):
    return subprocess.Popen([os.path.join(scratch, 'fcad'), '1920', '0', '1920', '1080', str(seconds)],
                            stdout=subprocess.PIPE, text=True)

def host_pid():
    # The program's own host, as its automation hook names it: other hosts of
    # this user (other programs, other runs) are none of this run's business.
    return send('state').get('outputHostPid', 0)

if 'stall' in what:
    send('background', path=clip)
    send('crossfade', tenths=30)
    send('goLive', index=0)
    time.sleep(5)
    around = fcad(5)
    time.sleep(1)
    send('goLive', index=1)
    reply = send('stall', ms=2000)
    during = fcad(1.9)
    print('stall: %s; shown during the 2-s stall: %s; around it (5 s): %s'
          % ('output host' if host_pid() else 'in-process outputs', during.communicate()[0].strip(),
             around.communicate()[0].strip()))
    time.sleep(1)

if 'host' in what:
    send('background', path=clip)
    send('goLive', index=0)
    time.sleep(5)
    host = host_pid()
    if not host:
        print('host: no output host runs (outputs in the program)')
    else:
        stat = subprocess.run(['pidstat', '-h', '-u', '-p', str(host), '20', '1'], capture_output=True,
                              text=True).stdout
        lines = [l for l in stat.splitlines() if l.strip() and not l.startswith('#') and str(host) in l]
        cores = float(lines[-1].split()[7]) / 100 if lines else float('nan')
        around = fcad(6)
        time.sleep(1)
        os.kill(host, 9)
        shown = around.communicate()[0].strip()
        print('host: %.2f cores in the output host; killed with SIGKILL (pid %d, now %d): %s'
              % (cores, host, host_pid(), shown))

if 'memory' in what:
    # Both processes, as the operator's machine carries them: the control
    # window and (unless the outputs run in it) the output host, with the
    # stage display open on the third display.
    def resident(pid):
        try:
            with open('/proc/%d/status' % pid) as status:
                for line in status:
                    if line.startswith('VmRSS:'):
                        return int(line.split()[1]) / 1024
        except (OSError, TypeError):
            pass
        return float('nan')
    send('startStage', display=screens['DUMMY2'])
    time.sleep(3)
    program_mb, host_mb = [], []
    for change in range(100):
        send('background', path=(clip, picture, other, picture)[change % 4])
        time.sleep(1.5)
        if change % 10 == 9:
            program_mb.append(resident(process.pid))
            host_mb.append(resident(host_pid()))
    print('memory: resident MB every tenth of 100 background changes: control window '
          + ' '.join('%.0f' % r for r in program_mb) + '; output host ' + ' '.join('%.0f' % r for r in host_mb))

def hosts_seen(seconds, seen):
    # Every output host of this run's home, by process id, polled every 20 ms.
    end = time.time() + seconds
    while time.time() < end:
        for entry in os.listdir('/proc'):
            if not entry.isdigit() or int(entry) in seen:
                continue
            try:
                with open('/proc/%s/cmdline' % entry, 'rb') as f:
                    if b'vesperon-output' not in f.read().split(b'\0')[0]:
                        continue
                with open('/proc/%s/environ' % entry, 'rb') as f:
                    if ('XDG_RUNTIME_DIR=%s/runtime' % home).encode() not in f.read().split(b'\0'):
                        continue
                seen.add(int(entry))
            except OSError:
                pass
        time.sleep(0.02)
    return seen

def start_program(name):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    address = os.path.join(home, name)
    listener.bind(address)
    listener.listen(1)
    listener.settimeout(120)
    started = subprocess.Popen(os.environ.get('WRAP', '').split() + [program, '--automation=' + address], env=env,
                               stdout=log, stderr=subprocess.STDOUT)
    return started, listener

if 'twostarts' in what:
    send('goLive', index=0)
    time.sleep(2)
    seen = hosts_seen(0.1, set())
    before = set(seen)
    second = subprocess.Popen(os.environ.get('WRAP', '').split() + [program], env=env, stdout=log,
                              stderr=subprocess.STDOUT)
    around = fcad(20)
    hosts_seen(20, seen)
    shown = around.communicate()[0].strip()
    second_code = second.poll()
    if second_code is None:
        second.kill()
        second.wait()
    print('twostarts: output hosts started in 20 s: %d (running before: %d); projector: %s; second program: %s'
          % (len(seen - before), len(before), shown,
             'exited with %d' % second_code if second_code is not None else 'still running after 20 s'))

if 'restart' in what:
    send('background', path=picture)
    send('goLive', index=0)
    # The lyric alone: a layout with a clock would change the stage every second.
    send('stageLayout', name='단순')
    send('startStage', display=screens['DUMMY2'])
    time.sleep(3)
    projector = fcad(12)
    stage = subprocess.Popen([os.path.join(scratch, 'fcad'), '3840', '0', '1920', '1080', '12'],
                             stdout=subprocess.PIPE, text=True)
    time.sleep(1)
    process.kill()
    process.wait()
    process, listener = start_program('automation-restarted')
    connection, _ = listener.accept()
    stream = connection.makefile('rwb')
    state = send('state')
    projector_shown = projector.communicate()[0].strip()
    stage_shown = stage.communicate()[0].strip()
    state = send('state')
    print('restart: projector over the kill and 11 s after: %s; stage: %s; the restarted program says: '
          'live %s, audience display %s, stage display %s'
          % (projector_shown, stage_shown, state.get('hasLiveOutput'), state.get('audienceDisplay'),
             state.get('stageDisplay')))

send('quit')
process.wait(60)
PYTHON
