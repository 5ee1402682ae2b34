"""A PulseAudio server of our own, on a socket in a folder, with one null sink: a sound server
as a player's desktop has one, that the game plays through and its monitor is heard from."""

import os
import signal
import subprocess

from zodi_e2e import AUDIO_RATE, poll, stop

SINK = "zodi"


class SoundServer:
    def __init__(self, folder, debug_log=False):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        self.log = os.path.join(folder, "server.log")
        # At the debug level the log notes each stream that runs dry.
        self.debug_log = debug_log
        self.env = dict(os.environ)
        # Its state, cookie and runtime files stay in the folder; no session bus is needed.
        self.env.update({"HOME": folder, "XDG_RUNTIME_DIR": folder,
                         "PULSE_RUNTIME_PATH": os.path.join(folder, "runtime"),
                         "PULSE_STATE_PATH": os.path.join(folder, "state"),
                         "PULSE_SERVER": "unix:" + self.socket})
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.server = None
        self.recorder = None

    def start(self):
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--log-target=file:" + self.log] +
            (["--log-level=debug"] if self.debug_log else []) +
            ["-L", "module-null-sink sink_name=%s rate=%d" % (SINK, AUDIO_RATE),
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def answers():
            if self.server.poll() is not None:
                raise RuntimeError("the sound server ended with status %d" %
                                   self.server.returncode)
            return subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        poll(answers, "the sound server", timeout=15, interval=0.2)

    def hang(self):
        """Stops the server where it stands (SIGSTOP): its socket still takes connections, but
        nothing answers them, as with a server that hangs."""
        os.kill(self.server.pid, signal.SIGSTOP)

    def callers_waiting(self):
        """How many connections wait at the server's socket, not yet taken: a client that
        knocks at a hung server."""
        waiting = 0
        with open("/proc/net/unix") as sockets:
            next(sockets)  # the heading
            for line in sockets:
                # Num RefCount Protocol Flags Type St Inode [Path]. The kernel shows the
                # server's end of a connection not yet accepted, which has no socket of its own
                # yet, as connecting (St 02), under the path of the socket it came to.
                fields = line.split()
                if len(fields) == 8 and fields[7] == self.socket and fields[5] == "02":
                    waiting += 1
        return waiting

    def stop(self):
        if self.server and self.server.poll() is None:
            # A hung server takes its SIGTERM only once it runs again.
            os.kill(self.server.pid, signal.SIGCONT)
        stop(self.recorder)
        stop(self.server)
        self.recorder = self.server = None


class RecordedServer(SoundServer):
    """The server, and what its sink plays recorded into files."""

    def __init__(self, folder):
        super().__init__(folder)
        self.recordings = 0

    def record(self):
        """Starts recording what the sink plays into a new file; returns its path."""
        self.recordings += 1
        path = os.path.join(self.folder, "heard-%d.raw" % self.recordings)
        with open(path, "wb") as out:
            self.recorder = subprocess.Popen(
                ["parec", "-d", SINK + ".monitor", "--format=s16le", "--channels=2",
                 "--rate=%d" % AUDIO_RATE, "--latency-msec=50"],
                env=self.env, stdout=out, stderr=subprocess.DEVNULL)
        return path
