"""The browser build's page in headless Chromium, driven over the DevTools protocol: served on
127.0.0.1 from the build folder, with a browser profile of its own that goes with it. Page speaks
the players' vocabulary of zodi_e2e.Session, so that navigate.py drives either."""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.request

import websocket

from moves import PlayerMoves
from zodi_e2e import Image, decoded_picture, poll

BUILD = os.environ.get("ZODI_WEB_BUILD", os.path.join(os.path.dirname(__file__), "..", "..",
                                                       "build-web"))
SHOTS = os.environ.get("ZODI_SHOTS_DIR", "")


def program_files(folder=BUILD):
    """The program's three files in a built page's folder, whose names carry a hash of their
    content: {'js': name, 'wasm': name, 'data': name}."""
    found = {}
    for name in sorted(os.listdir(folder)):
        parts = name.split(".")
        if len(parts) == 3 and parts[0] == "zodi-vod-odido" and parts[2] in ("js", "wasm", "data"):
            if parts[2] in found:
                raise AssertionError("two builds' files in %s: %s, %s"
                                     % (folder, found[parts[2]], name))
            found[parts[2]] = name
    if len(found) != 3:
        raise AssertionError("the program's files in %s: only %s"
                             % (folder, sorted(found.values())))
    return found


def page_files(folder=BUILD):
    """The page and the program's files, as a browser fetches them to play."""
    files = program_files(folder)
    return ["index.html", files["js"], files["wasm"], files["data"]]


# The keys the tests press, by their X names: the DOM's key, code and keyCode (SDL reads the
# last two).
KEYS = {
    "space": (" ", "Space", 32),
    "Return": ("Enter", "Enter", 13),
    "Escape": ("Escape", "Escape", 27),
    "a": ("a", "KeyA", 65),
}
BUTTONS = {1: ("left", 1), 2: ("middle", 4), 3: ("right", 2)}

# The game's picture as the page's canvas holds it, read as RGB and sent as base64.
READ_CANVAS = """(() => {
  const canvas = document.getElementById('canvas');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
  const rgb = new Uint8Array(copy.width * copy.height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000)
    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [copy.width, copy.height, btoa(text)];
})()"""

# Installed before the page's own scripts (Page.addScriptToEvaluateOnNewDocument): notes the
# time of each frame SDL puts on the canvas, of the first one with anything lit, and of the
# first click, on the page's clock (milliseconds since navigation).
WATCH_FRAMES = """(() => {
  const frames = window.zodiFrames = { times: [], firstLit: null, clickedAt: null };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const now = performance.now();
    frames.times.push(now);
    if (frames.firstLit === null) {
      const d = image.data;
      for (let i = 0; i < d.length; i += 4)
        if (d[i] | d[i + 1] | d[i + 2]) {
          frames.firstLit = now;
          break;
        }
    }
    return put.call(this, image, ...rest);
  };
  addEventListener('click', () => {
    if (frames.clickedAt === null)
      frames.clickedAt = performance.now();
  }, true);
})()"""


# Taps what the page's audio worklet gives the audio graph (web/audio.js's node): an audio
# worklet processor of the tap's own, between that node and the context's destination, passes it
# on and posts, four render quanta at a time, each quantum's context time, its high-frequency
# energy (sum of squared first differences of left plus right over two) in chunks of a few
# samples, and its peak. window.zodiTap keeps the peak, and where asked each quantum as the
# page's clock and the context's time when it came, its own time and its energies
# (tap_worklet).
# Resolves once the tap is in place.
TAP_WORKLET = """(async () => {
  const processor = `
    class Tap extends AudioWorkletProcessor {
      constructor() { super(); this.last = 0; this.batch = []; }
      process(inputs, outputs) {
        const output = outputs[0];
        const length = output[0].length;
        const input = inputs[0];
        const left = input.length > 0 ? input[0] : new Float32Array(length);
        const right = input.length > 1 ? input[1] : left;
        output[0].set(left);
        if (output.length > 1)
          output[1].set(right);
        const energies = [];
        let previous = this.last, peak = 0;
        for (let start = 0; start < length; start += %(chunk)d) {
          let total = 0;
          for (let i = start; i < Math.min(length, start + %(chunk)d); i++) {
            const mono = (left[i] + right[i]) / 2;
            total += (mono - previous) * (mono - previous);
            previous = mono;
            peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
          }
          energies.push(total);
        }
        this.last = previous;
        this.batch.push([currentTime, energies, peak]);
        if (this.batch.length === 4) {
          this.port.postMessage(this.batch);
          this.batch = [];
        }
        return true;
      }
    }
    registerProcessor('zodi-tap', Tap);`;
  const context = zodiAudio.context;
  await context.audioWorklet.addModule(
    URL.createObjectURL(new Blob([processor], { type: 'application/javascript' })));
  const tap = new AudioWorkletNode(context, 'zodi-tap', {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2] });
  const heard = window.zodiTap = { quanta: [], peak: 0, messages: 0 };
  tap.port.onmessage = (event) => {
    const now = performance.now();
    const current = context.currentTime;
    heard.messages++;
    for (const [time, energies, peak] of event.data) {
      heard.peak = Math.max(heard.peak, peak);
      if (%(keep)s)
        heard.quanta.push([now, current, time, energies]);
    }
  };
  zodiAudio.node.disconnect();
  zodiAudio.node.connect(tap);
  tap.connect(context.destination);
})()"""


def tap_worklet(chunk=16, keep=False):
    """TAP_WORKLET's script, with energies in chunks of `chunk` samples, each quantum kept when
    `keep`."""
    return TAP_WORKLET % {"chunk": chunk, "keep": "true" if keep else "false"}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser drops a connection whenever it stops a fetch it no longer needs.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


# The game's zodiscreen events, kept as Session's screen log keeps them: the names, and
# "exit STATUS" at the end.
SCREEN_NAMES_KEPT = """
window.zodiScreensNamed = [];
document.addEventListener('zodiscreen', e => zodiScreensNamed.push(
    e.detail.screen === 'exit' ? 'exit ' + e.detail.status : e.detail.screen));
"""


CANVAS_BOX = ("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
              " return [r.x, r.y, r.width, r.height]; })()")


class PageVisit:
    """A visit to the game's page, written once for every engine's driver on its navigate(url),
    evaluate(expression), picture(), keep(label) and click_page(x, y)."""

    def open(self, path="index.html"):
        self.navigate(self.url + path)
        self.wait_for(lambda: self.evaluate("document.readyState") == "complete", "the page")

    def wait_for(self, predicate, what, timeout=20, interval=0.1):
        return poll(predicate, what, timeout, interval)

    def start(self, path="index.html"):
        """Opens the page and clicks its "Click to start"."""
        self.open(path)
        self.start_click()

    def start_click(self):
        """A click on the page's "Click to start", which lies over the canvas."""
        left, top, width, height = self.canvas_box()
        self.click_page(left + width / 2, top + height / 2)

    def canvas_box(self):
        """The canvas on the page: x, y, width, height in CSS pixels."""
        return self.evaluate(CANVAS_BOX)

    def screens_named(self):
        """The screens the game has named on this document so far, in order."""
        return self.evaluate("window.zodiScreensNamed || []")

    def wait_for_screen(self, label, predicate, timeout=20, interval=0.2):
        """Reads the canvas until its picture satisfies the predicate; returns that picture."""
        shot = self.wait_for(lambda: (lambda s: s if predicate(s) else None)(self.picture()),
                             "screen '%s'" % label, timeout=timeout, interval=interval)
        self.keep(label)
        return shot

    def screenshot(self, label=None):
        """The game's 640x480 picture; the whole page as the player sees it is kept in
        ZODI_SHOTS_DIR when labelled."""
        if label is not None:
            self.keep(label)
        return self.picture()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page(PlayerMoves, PageVisit):
    """One browser with one page on the build folder (or another folder), served here."""

    def __init__(self, name, folder=BUILD, size=(800, 640)):
        self.name = name
        handler = functools.partial(QuietHandler, directory=os.path.abspath(folder))
        self.server = QuietServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.profile = tempfile.mkdtemp(prefix="zodi-chromium-")
        self.browser = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--no-default-browser-check", "--mute-audio",
             "--remote-debugging-port=0", "--remote-allow-origins=*",
             "--user-data-dir=" + self.profile, "--window-size=%d,%d" % size, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.events = []
        self.pointer = (0, 0)
        self.buttons = 0
        self.socket = websocket.create_connection(self._page_target(), timeout=30)
        self.call("Page.enable")
        self.call("Runtime.enable")
        # Every document the page opens keeps the names the game gives its screens, in order.
        self.call("Page.addScriptToEvaluateOnNewDocument", source=SCREEN_NAMES_KEPT)

    def _page_target(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def target():
            if self.browser.poll() is not None:
                raise RuntimeError("chromium ended with status %d" % self.browser.returncode)
            if not os.path.exists(port_file):
                return None
            with open(port_file) as f:
                lines = f.read().split()
            if not lines:
                return None
            with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % lines[0]) as r:
                pages = [t for t in json.load(r) if t["type"] == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        return poll(target, "chromium's DevTools port", timeout=30)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"])
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def picture(self):
        width, height, rgb = self.evaluate(READ_CANVAS)
        return Image(width, height, base64.b64decode(rgb))

    def keep(self, label):
        """The whole page as the player sees it, kept in ZODI_SHOTS_DIR when it is set."""
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(os.path.join(SHOTS, "%s-%s.png" % (self.name, label)), "wb") as f:
            f.write(base64.b64decode(data))

    # The players' vocabulary, the same as Session's: points are the game picture's (640x480).

    def mouse(self, kind, button="none", click_count=0):
        """A mouse event at the pointer, which lies at a pixel of the game's picture."""
        left, top, width, height = self.canvas_box()
        x, y = self.pointer
        self.call("Input.dispatchMouseEvent", type=kind, button=button, buttons=self.buttons,
                  clickCount=click_count, x=left + (x + 0.5) * width / 640,
                  y=top + (y + 0.5) * height / 480)

    def move(self, x, y):
        self.pointer = (x, y)
        self.mouse("mouseMoved")

    def press(self, button=1):
        name, bit = BUTTONS[button]
        self.buttons |= bit
        self.mouse("mousePressed", name, 1)

    def release(self, button=1):
        name, bit = BUTTONS[button]
        self.buttons &= ~bit
        self.mouse("mouseReleased", name, 1)

    def press_and_release(self, button=1):
        self.press(button)
        self.release(button)

    def key_down(self, name):
        key, code, key_code = KEYS[name]
        self.call("Input.dispatchKeyEvent", type="keyDown", key=key, code=code,
                  windowsVirtualKeyCode=key_code)

    def key_up(self, name):
        key, code, key_code = KEYS[name]
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=key_code)

    # A phone: its screen emulated, and a finger on it.

    def emulate_phone(self, width, height):
        """A phone's screen of width x height CSS pixels (three device pixels each), held the way
        its shape says, with touch: the page sees a touch screen and no mouse."""
        landscape = width > height
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=3, mobile=True, screenOrientation={
                      "type": "landscapePrimary" if landscape else "portraitPrimary",
                      "angle": 90 if landscape else 0})
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch_page(self, kind, x=0, y=0):
        """A finger's touchStart or touchMove at (x, y) of the page in CSS pixels, or its
        touchEnd."""
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def finger(self, kind, x=0, y=0):
        """A finger's touchStart or touchMove at the game picture's point (x, y), or its
        touchEnd."""
        left, top, width, height = self.canvas_box()
        self.touch_page(kind, left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480)

    def finger_tap(self, x, y):
        """A quick tap: the finger down and up at once."""
        self.finger("touchStart", x, y)
        self.finger("touchEnd")

    def go_offline(self):
        """No network: the browser's emulated as offline, and the server stopped as well."""
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", offline=True, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)
        self.server.shutdown()
        # Closed, not only stopped: a connection is then refused rather than left waiting.
        self.server.server_close()

    def device_screenshot(self):
        """The page as the screen shows it, in the screen's own pixels."""
        png = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        return decoded_picture(png, "png")

    def click_page(self, x, y):
        """A click at (x, y) of the page itself, in CSS pixels."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      buttons=1 if kind == "mousePressed" else 0, clickCount=1)

    def behind_another_tab(self, until, what, timeout=10):
        """Another tab in front of the page until `until` (a function) gives something true,
        then the page in front again: hidden meanwhile, its timers slowed as browsers slow a
        background tab's."""
        mine = self.call("Target.getTargetInfo")["targetInfo"]["targetId"]
        other = self.call("Target.createTarget", url="about:blank")["targetId"]
        try:
            self.wait_for(until, what, timeout=timeout, interval=0.2)
        finally:
            self.call("Target.activateTarget", targetId=mine)
            self.call("Target.closeTarget", targetId=other)

    def close(self):
        try:
            self.socket.close()
        finally:
            self.browser.terminate()
            try:
                self.browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.browser.kill()
                self.browser.wait()
            self.server.shutdown()
            self.server.server_close()
            shutil.rmtree(self.profile, ignore_errors=True)
