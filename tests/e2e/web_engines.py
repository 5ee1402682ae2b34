"""The browser build's page in Firefox and in WebKit, beside web_page.Page's Chromium, each
driven over a standard protocol: Firefox (Gecko) headless over WebDriver BiDi, which it speaks
itself, and WebKitGTK's MiniBrowser over classic W3C WebDriver through WebKitWebDriver, on a
private Xvfb. Each page speaks the players' vocabulary of zodi_e2e.Session and web_page.Page, so
that navigate.py drives any of them: the mouse and the keys through the protocol's input
actions at points of the game's 640x480 picture, the picture through the protocol's screenshot,
and scripts through its script evaluation. Each browser plays its sound into a PulseAudio
server of its own, whose null sink is recorded."""

import base64
import functools
import glob
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import urllib.error
import urllib.parse
import urllib.request

import websocket

from moves import PlayerMoves
from sound_server import RecordedServer
from web_page import (BUILD, CANVAS_BOX, SCREEN_NAMES_KEPT, SHOTS, PageVisit, QuietHandler,
                      QuietServer)
from zodi_e2e import decoded_picture, poll, start_x_server, stop

# What the page throws and leaves uncaught: its window's errors and its promises rejected with
# no handler, noted in order.
PAGE_ERRORS_KEPT = """
window.zodiErrors = [];
addEventListener('error', (e) => zodiErrors.push(
    'error: ' + e.message + ' (' + e.filename + ':' + e.lineno + ')'));
addEventListener('unhandledrejection', (e) => zodiErrors.push(
    'unhandled rejection: ' + String(e.reason) +
    (e.reason && e.reason.stack ? '\\n' + e.reason.stack : '')));
"""

# Installed in each document before the page's own scripts.
WATCHERS = SCREEN_NAMES_KEPT + PAGE_ERRORS_KEPT

# The keys the tests press, by their X names, as WebDriver's key actions name them (the
# protocol's own code points for the keys that type no character).
KEY_VALUES = {"space": " ", "Return": "\ue006", "Escape": "\ue00c", "a": "a"}
# The X buttons, as WebDriver numbers them.
BUTTON_NUMBERS = {1: 0, 2: 1, 3: 2}


MINIBROWSER_GLOB = "/usr/lib/*/webkit2gtk-4.*/MiniBrowser"


def minibrowser():
    """WebKitGTK's MiniBrowser, as Debian's libwebkit2gtk installs it."""
    found = sorted(glob.glob(MINIBROWSER_GLOB))
    if not found:
        raise RuntimeError("no MiniBrowser at %s (Debian's webkit2gtk-driver brings it)" %
                           MINIBROWSER_GLOB)
    return found[-1]


def game_picture(png, crop=None):
    """The game's 640x480 picture from a screenshot (a PNG) of the canvas, or of the page with
    the canvas in the box `crop` (x, y, width, height in the PNG's pixels); through ImageMagick,
    scaled by the nearest pixel where the browser shows the canvas at another size."""
    edit = []
    if crop is not None:
        edit = ["-crop", "%dx%d+%d+%d" % tuple(round(n) for n in crop[2:] + crop[:2]), "+repage"]
    return decoded_picture(png, "png", edit + ["-sample", "640x480!"])


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb(size=(1280, 1024)):
    """A private X server (Xvfb); returns the process and its display's name."""
    return start_x_server(["Xvfb", "-screen", "0", "%dx%dx24" % size])


class WatchedPageHandler(QuietHandler):
    """Serves the folder, with the watchers put first in the page's head: for a browser whose
    protocol has no way to run a script before a document's own."""

    def do_GET(self):
        if urllib.parse.urlsplit(self.path).path not in ("/", "/index.html"):
            return super().do_GET()
        with open(os.path.join(self.directory, "index.html"), "rb") as f:
            page = f.read()
        head = page.index(b"<head>") + len(b"<head>")
        page = page[:head] + b"<script>" + WATCHERS.encode() + b"</script>" + page[head:]
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)


class EnginePage(PlayerMoves, PageVisit):
    """One browser of an engine with one page on the build folder, served here, and a sound
    server of its own. Each engine's page provides _launch, navigate, evaluate, _perform
    (input actions), _canvas_picture and _page_png (screenshots) and _quit."""

    engine = None  # its name, in the kept screenshots' names and the tests'
    handler = QuietHandler

    def __init__(self, name, folder=BUILD, size=(800, 640)):
        self.name = name
        self.work = tempfile.mkdtemp(prefix="zodi-%s-" % self.engine)
        self.server = None
        self.sound = RecordedServer(os.path.join(self.work, "sound"))
        os.makedirs(self.sound.folder)
        try:
            self.sound.start()
            # What the browser plays, from its start on.
            self.heard = self.sound.record()
            handler = functools.partial(self.handler, directory=os.path.abspath(folder))
            self.server = QuietServer(("127.0.0.1", 0), handler)
            threading.Thread(target=self.server.serve_forever, daemon=True).start()
            self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
            home = os.path.join(self.work, "home")
            os.makedirs(home)
            # The sound server's environment names its socket; the browser's own files lie in
            # a home of its own.
            self.env = dict(self.sound.env, HOME=home)
            self.env.pop("DISPLAY", None)
            self._launch(size)
        except BaseException:
            self.close()
            raise

    def errors(self):
        """What this document threw and left uncaught so far, in order."""
        return self.evaluate("window.zodiErrors")

    def picture(self):
        """The game's 640x480 picture, as the browser shows it on the canvas."""
        return self._canvas_picture()

    def keep(self, label):
        """The whole page as the player sees it, kept in ZODI_SHOTS_DIR when it is set."""
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, "%s-%s-%s.png" % (self.engine, self.name, label)),
                  "wb") as f:
            f.write(self._page_png())

    # The players' vocabulary, the same as Session's: points are the game picture's (640x480).

    def _pointer(self, *actions):
        self._perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                        "actions": list(actions)}])

    @staticmethod
    def _to(x, y):
        """A move of the pointer to (x, y) of the page, in CSS pixels (whole ones, as the
        protocols take them)."""
        return {"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport",
                "duration": 0}

    def move(self, x, y):
        left, top, width, height = self.canvas_box()
        self._pointer(self._to(left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480))

    def press(self, button=1):
        self._pointer({"type": "pointerDown", "button": BUTTON_NUMBERS[button]})

    def release(self, button=1):
        self._pointer({"type": "pointerUp", "button": BUTTON_NUMBERS[button]})

    def press_and_release(self, button=1):
        self._pointer({"type": "pointerDown", "button": BUTTON_NUMBERS[button]},
                      {"type": "pointerUp", "button": BUTTON_NUMBERS[button]})

    def _key(self, kind, name):
        self._perform([{"type": "key", "id": "keyboard",
                        "actions": [{"type": kind, "value": KEY_VALUES[name]}]}])

    def key_down(self, name):
        self._key("keyDown", name)

    def key_up(self, name):
        self._key("keyUp", name)

    def click_page(self, x, y):
        """A click at (x, y) of the page itself, in CSS pixels."""
        self._pointer(self._to(x, y), {"type": "pointerDown", "button": 0},
                      {"type": "pointerUp", "button": 0})

    def close(self):
        try:
            self._quit()
        finally:
            if self.server:
                self.server.shutdown()
                self.server.server_close()
            self.sound.stop()
            shutil.rmtree(self.work, ignore_errors=True)


def from_remote(value):
    """A value of WebDriver BiDi's serialization (a RemoteValue) as Python's."""
    kind = value["type"]
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        # NaN, -0 and the infinities come as strings.
        return float(value["value"]) if isinstance(value["value"], str) else value["value"]
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "bigint":
        return int(value["value"])
    if kind in ("array", "set"):
        return [from_remote(v) for v in value["value"]]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else from_remote(k): from_remote(v)
                for k, v in value["value"]}
    raise ValueError("a %s from the page cannot be read here" % kind)


class FirefoxPage(EnginePage):
    """Firefox headless over WebDriver BiDi, with a fresh profile."""

    engine = "firefox"

    browser = socket = None

    def _launch(self, size):
        profile = os.path.join(self.work, "profile")
        os.makedirs(profile)
        self.log = os.path.join(self.work, "firefox.log")
        with open(self.log, "wb") as log:
            self.browser = subprocess.Popen(
                ["firefox-esr", "--headless", "--no-remote", "--profile", profile,
                 "--remote-debugging-port=0", "about:blank"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        def endpoint():
            if self.browser.poll() is not None:
                raise RuntimeError("firefox ended with status %d" % self.browser.returncode)
            with open(self.log, "rb") as f:
                found = re.search(rb"WebDriver BiDi listening on (ws://\S+)", f.read())
            return found and found.group(1).decode()
        # Firefox takes a websocket only with no Origin header, or one that it expects.
        self.socket = websocket.create_connection(
            poll(endpoint, "firefox's WebDriver BiDi endpoint", timeout=60) + "/session",
            suppress_origin=True, timeout=60)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": size[0], "height": size[1]})
        self.call("script.addPreloadScript", functionDeclaration="() => {%s}" % WATCHERS)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message["type"] == "error":
                    raise RuntimeError("%s: %s: %s" % (method, message["error"],
                                                       message.get("message")))
                return message["result"]

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=expression, awaitPromise=True,
                           target={"context": self.context}, resultOwnership="none")
        if result["type"] == "exception":
            raise RuntimeError(result["exceptionDetails"]["text"])
        return from_remote(result["result"])

    def _perform(self, actions):
        self.call("input.performActions", context=self.context, actions=actions)

    def _screenshot(self, **params):
        return base64.b64decode(self.call("browsingContext.captureScreenshot",
                                          context=self.context, **params)["data"])

    def _canvas_picture(self):
        x, y, width, height = self.canvas_box()
        return game_picture(self._screenshot(clip={"type": "box", "x": x, "y": y,
                                                   "width": width, "height": height}))

    def _page_png(self):
        return self._screenshot()

    def _quit(self):
        if self.socket:
            try:
                self.call("browser.close")
            except (RuntimeError, OSError, websocket.WebSocketException):
                pass  # it went on its own; it is ended below in any case
            self.socket.close()
        if self.browser:
            try:
                self.browser.wait(timeout=20)
            except subprocess.TimeoutExpired:
                stop(self.browser)


class WebKitPage(EnginePage):
    """WebKitGTK's MiniBrowser over classic W3C WebDriver (WebKitWebDriver), on a private Xvfb,
    in its composited mode, its default (drawn with Mesa's software OpenGL): with
    WEBKIT_DISABLE_COMPOSITING_MODE=1, WebKitWebDriver's screenshot of a page that draws nothing
    new (the game ended, or its frames held) never returns."""

    engine = "webkit"
    handler = WatchedPageHandler
    xvfb = driver = session = None

    def _launch(self, size):
        self.xvfb, display = start_xvfb()
        port = free_port()
        self.driver_url = "http://127.0.0.1:%d" % port
        self.env["DISPLAY"] = display
        self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)

        def ready():
            if self.driver.poll() is not None:
                raise RuntimeError("WebKitWebDriver ended with status %d" %
                                   self.driver.returncode)
            try:
                return self._http("GET", "/status")["ready"]
            except OSError:
                return False
        poll(ready, "WebKitWebDriver", timeout=30)
        self.session = self._http("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": minibrowser(), "args": ["--automation"]}}}})[
                "sessionId"]
        # The window's size is set so that its viewport, under the browser's own bars, is
        # `size`.
        self._session("POST", "/window/rect", {"width": size[0], "height": size[1]})
        inner = self.evaluate("[innerWidth, innerHeight]")
        self._session("POST", "/window/rect", {"width": 2 * size[0] - inner[0],
                                               "height": 2 * size[1] - inner[1]})
        self.wait_for(lambda: self.evaluate("[innerWidth, innerHeight]") == list(size),
                      "a viewport of %dx%d" % size)

    def _http(self, method, path, body=None):
        request = urllib.request.Request(
            self.driver_url + path, method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            value = json.load(error)["value"]
            raise RuntimeError("%s %s: %s: %s" % (method, path, value.get("error"),
                                                  value.get("message"))) from None

    def _session(self, method, path, body=None):
        return self._http(method, "/session/%s%s" % (self.session, path), body)

    def navigate(self, url):
        self._session("POST", "/url", {"url": url})

    def evaluate(self, expression):
        # Evaluated as a script in the page's global scope, as the other engines evaluate it;
        # a promise is waited for.
        return self._session("POST", "/execute/sync", {"script": "return (0, eval)(arguments[0]);",
                                                      "args": [expression]})

    def _perform(self, actions):
        self._session("POST", "/actions", {"actions": actions})

    def _canvas_picture(self):
        # The canvas cut from the viewport's screenshot: WebKitGTK's screenshot of an element
        # lies some rows off the element (in its composited mode, the one whose screenshot of a
        # page at rest returns).
        box, ratio = self.evaluate("[%s, devicePixelRatio]" % CANVAS_BOX)
        return game_picture(self._page_png(), [n * ratio for n in box])

    def _page_png(self):
        return base64.b64decode(self._session("GET", "/screenshot"))

    def _quit(self):
        try:
            if self.session:
                try:
                    self._session("DELETE", "")
                except (RuntimeError, OSError):
                    pass  # the browser went on its own; the driver is ended below in any case
        finally:
            stop(self.driver)
            stop(self.xvfb)


ENGINES = {"firefox": FirefoxPage, "webkit": WebKitPage}
