#!/bin/busybox sh
# The first process of the emulated machines of scripts/system-check.sh:
# loads the drivers, starts the package as the device's firmware does and
# reports on the serial line ("SYSTEM ..." lines) what the host waits for.
# Its settings come in /etc/system.conf (written by scripts/system/boot.py).
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev 2>/dev/null
mount -t tmpfs tmp /tmp
. /etc/system.conf
say() { echo "SYSTEM $*"; }
say "boot $(cut -d' ' -f1 /proc/uptime)"
for m in $MODULES; do modprobe "$m" || say "modprobe $m failed"; done
for _ in $(seq 1 100); do
    [ -e /dev/fb0 ] && [ -e /dev/snd/pcmC0D0p ] && break
    sleep 0.1
done
say "devices $(ls /dev/fb0 /dev/dsp /dev/snd/pcmC0D0p 2>/dev/null | tr '\n' ' ')"
sed 's/^/SYSTEM framebuffer /' /sys/class/graphics/fb0/virtual_size 2>/dev/null
# A console's firmware unmutes its codec at boot.
if [ -n "$UNMUTE" ]; then
    for c in $UNMUTE; do amixer -q -c 0 sset "$c" 80% unmute 2>&1 | head -2; done
fi

mkdir -p /home/player
export HOME=/home/player
case "$PACKAGE" in
*.opk)
    mkdir -p /media/game
    mount -t squashfs -o loop,ro "$PACKAGE" /media/game || say "mount failed"
    dir=/media/game
    cmd="./$(sed -n 's/^Exec=//p' /media/game/default.gcw0.desktop)"
    saves=$HOME/.vortuxe
    log=/tmp/game.log
    ;;
*.zip)
    mkdir -p /roms/ports
    unzip -q "$PACKAGE" -d /roms/ports
    dir=/roms/ports
    cmd="sh ./Vortuxe.sh"
    saves=/roms/ports/vortuxe/saves/.vortuxe
    log=/roms/ports/vortuxe/saves/log.txt
    ;;
esac

# The host acts on the title and on each new screenshot, which is sent at once.
(
    while [ ! -f "$saves/vortuxe.prf" ]; do sleep 0.2; done
    say "title $(cut -d' ' -f1 /proc/uptime)"
    sleep 1
    say "sound $(for f in /proc/[0-9]*/fd/*; do readlink "$f"; done 2>/dev/null | grep -E 'dsp|pcm' | head -1)"
    n=0
    while :; do
        c=$(ls "$saves/screenshots" 2>/dev/null | wc -l)
        if [ "$c" -gt "$n" ]; then
            n=$c
            sleep 0.5 # written by now
            f=$(ls "$saves"/screenshots/*.png | tail -1)
            say "shot $n"
            say "file $(basename "$f")"
            base64 "$f"
            say "end"
        fi
        sleep 0.2
    done
) &
watcher=$!

# Started as a firmware starts it: by a shell that leads a session on the
# first virtual terminal, its controlling terminal. (SDL drops that
# terminal when it takes a console of its own: the leader of the session
# would get a hangup for it.)
say "start $cmd"
setsid sh -c "exec </dev/tty1 && cd '$dir' && env $GAME_ENV $cmd >/tmp/game.out 2>&1; echo \$? >/tmp/game.rc"
rc=$(cat /tmp/game.rc)
kill $watcher
say "exit $rc"
cat /tmp/game.out "$log" 2>/dev/null | sed 's/^/GAME /'
# The replays the host checks, base64 between markers, as the screenshots.
for f in "$saves"/*.vrp; do
    [ -f "$f" ] || continue
    say "file $(basename "$f")"
    base64 "$f"
    say "end"
done
say "done"
sync
poweroff -f
