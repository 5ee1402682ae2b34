"""The browser build in headless Chromium (scripts/web.sh --test runs it on build-web/): the page
waits for the player's click, as browsers want before any sound, then the game plays on its
canvas with its sound, the keys and the mouse reach it (menu, credits, a game with its beam); a
message shows on the page, and the program's end leaves a page that offers a new game; the
screen stays awake while it runs, and full screen keeps Esc for the game and leaves on the back
gesture. On an emulated phone a finger plays it all, sideways, and upright the page asks to turn
the phone. Not part of ./test: it needs the emscripten build."""

import functools
import gzip
import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import navigate
import screens
from navigate import energy, to_intro, to_menu
from web_page import (BUILD, WATCH_FRAMES, Page, QuietHandler, QuietServer, page_files,
                      program_files, tap_worklet)
from zodi_e2e import within

# Peak of the samples the page's audio node gives the browser: clearly more than silence.
AUDIBLE = 0.05

# Where SDL plays the sound: counts the calls of its audio node and keeps the loudest sample it
# gives, from now on, in zodiTap as the worklet's tap keeps it.
WATCH_SDL_AUDIO = """(() => {
  const node = Module.SDL2.audio.scriptProcessorNode;
  const mix = node.onaudioprocess;
  window.zodiTap = { calls: 0, peak: 0 };
  node.onaudioprocess = (event) => {
    mix(event);
    zodiTap.calls++;
    for (let c = 0; c < event.outputBuffer.numberOfChannels; c++) {
      const samples = event.outputBuffer.getChannelData(c);
      for (let i = 0; i < samples.length; i++)
        zodiTap.peak = Math.max(zodiTap.peak, Math.abs(samples[i]));
    }
  };
})()"""

# The game's output is open: the page's audio worklet's, or SDL's.
OUTPUT_OPEN = "!!(window.zodiAudio && zodiAudio.node) || !!(Module.SDL2 && Module.SDL2.audio)"


def watch_audio(page):
    """The loudest sample that the game gives the audio graph from now on, in zodiTap.peak."""
    if page.evaluate("!!(window.zodiAudio && zodiAudio.node)"):
        page.evaluate(tap_worklet())
    else:
        page.evaluate(WATCH_SDL_AUDIO)

# Installed before the page's own scripts: each screen wake lock the page is given, and whether
# it is still held.
WATCH_WAKE_LOCKS = """(() => {
  window.zodiLocks = [];
  if (!navigator.wakeLock)
    return;
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = (type) => request(type).then((lock) => {
    const noted = { held: true };
    zodiLocks.push(noted);
    lock.addEventListener('release', () => { noted.held = false; });
    return lock;
  });
})()"""


def start_the_intro_with_sound(test, page):
    """The start click on a page that waits for it: the button goes, the canvas takes the game's
    640x480 picture, the audio context runs at the game's rate and the game gives it the intro's
    music."""
    to_intro(page)
    test.assertFalse(page.evaluate("!!document.getElementById('start')"))
    test.assertEqual(page.evaluate("[canvas.width, canvas.height]"), [640, 480])
    page.wait_for(lambda: page.evaluate(
        "(%s) && Module.SDL2.audioContext.state" % OUTPUT_OPEN) == "running",
        "the audio context running")
    test.assertEqual(page.evaluate("Module.SDL2.audioContext.sampleRate"), 44100)
    watch_audio(page)
    page.wait_for(lambda: page.evaluate("zodiTap.peak") > AUDIBLE, "the intro's music",
                  timeout=10)


# Each of the controls shown (the line's words, the full-screen button): where it lies on the page.
CONTROLS_SHOWN = """[...document.querySelectorAll('#bar > *')]
  .filter((e) => getComputedStyle(e).display !== 'none')
  .map((e) => {
    const r = e.getBoundingClientRect();
    return [e.id, r.x, r.y, r.width, r.height];
  })"""


def check_controls_clear_of_the_picture(test, page):
    """The controls shown lie whole on the page, none of them over the picture."""
    left, top, width, height = page.canvas_box()
    page_width, page_height = page.evaluate("[innerWidth, innerHeight]")
    shown = page.evaluate(CONTROLS_SHOWN)
    test.assertTrue(shown, "no controls shown")
    for name, x, y, w, h in shown:
        test.assertTrue(w > 0 and h > 0 and x >= -0.5 and y >= -0.5 and
                        x + w <= page_width + 0.5 and y + h <= page_height + 0.5,
                        (name, x, y, w, h, "off the page"))
        test.assertTrue(x >= left + width - 0.5 or x + w <= left + 0.5 or
                        y >= top + height - 0.5 or y + h <= top + 0.5,
                        (name, x, y, w, h, "over the picture", left, top, width, height))


def full_screen_entered(element="fullscreenElement"):
    """In full screen (by the document's property named), with the page's history entry for the
    back gesture pushed: the browser sets its full-screen element before the page hears of it."""
    return ("!!(document.{0} && document.{0}.id === 'screen' && history.state && "
            "history.state.fullscreen)".format(element))


def click_full_screen_button(page):
    page.click_page(*page.evaluate(
        "(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();"
        " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))


def full_screen_and_back(test, page, element="fullscreenElement"):
    """The full-screen button, then the back gesture: full screen left, the page and its menu
    still there."""
    click_full_screen_button(page)
    page.wait_for(lambda: page.evaluate(full_screen_entered(element)), "full screen")
    address = page.evaluate("location.href")
    page.evaluate("history.back()")
    page.wait_for(lambda: page.evaluate("!document." + element), "full screen left")
    test.assertEqual(page.evaluate("location.href"), address)
    page.wait_for_screen("menu-after-back", screens.is_menu, timeout=5)


class Browser(unittest.TestCase):
    def test_the_game_waits_for_a_click_then_plays_the_intro_with_sound(self):
        with Page("intro") as page:
            page.open()
            page.keep("waiting")
            self.assertTrue(page.evaluate("!!document.getElementById('start')"))
            # Nothing of the game runs before the click, for a second of looking: no program,
            # no audio context.
            self.assertIsNone(within(lambda: page.evaluate("typeof Module.SDL2") != "undefined",
                                     timeout=1))

            start_the_intro_with_sound(self, page)

    def test_the_canvas_is_scaled_4_to_3_to_the_browser_window(self):
        # Where the window is short and wide, the controls' line goes beside the picture, which
        # then has the whole height; else below it.
        for size, beside in (((800, 640), False), ((1280, 700), True), ((1600, 900), True)):
            with self.subTest(size=size), Page("scale-%dx%d" % size, size=size) as page:
                to_intro(page)
                left, top, width, height = page.canvas_box()
                self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
                # As large as the window allows beside the controls' line (as wide as the page,
                # or as high as what the line leaves), or a little smaller, 640 pixels a whole
                # number of times; in the middle.
                page_width, page_height, bar_top = page.evaluate(
                    "[innerWidth, innerHeight, "
                    "document.getElementById('bar').getBoundingClientRect().top]")
                free_height = page_height if beside else bar_top
                largest = min(page_width, free_height * 4 / 3)
                self.assertTrue(abs(width - largest) < 1 or
                                (abs(width - 640 * round(width / 640)) < 0.05 and
                                 width >= 0.8 * largest),
                                (left, top, width, height, page_width, free_height))
                self.assertAlmostEqual(left + width / 2, page_width / 2, delta=1)
                self.assertAlmostEqual(top + height / 2, free_height / 2, delta=1)
                self.assertEqual(page.evaluate("getComputedStyle(canvas).imageRendering"),
                                 "pixelated")
                check_controls_clear_of_the_picture(self, page)

    def test_a_key_skips_the_intro_a_click_starts_a_game_and_a_held_button_drains_the_energy(self):
        with Page("game") as page:
            to_menu(page)
            navigate.choose_game(page)
            # The names the game gave its screens, as the page's scripts hear of them.
            self.assertEqual(page.evaluate("document.documentElement.dataset.screen"), "game")
            self.assertEqual(page.screens_named(), ["intro", "menu", "game"])
            page.move(320, 150)
            navigate.drain_energy(page)
            # Let go, it fills again.
            navigate.wait_for_full_energy(page, "energy-back")

    def test_the_credits_roll_and_a_key_brings_the_menu_back(self):
        with Page("credits") as page:
            shot = navigate.to_credits(page)
            first_rows = screens.credits_text_rows(shot)
            # They scroll up.
            page.wait_for_screen("credits-rolling", lambda s: min(
                screens.credits_text_rows(s) or [480]) < min(first_rows), timeout=5)
            navigate.leave_for_menu(page, "menu-after-credits", timeout=10)

    def test_esc_or_exit_at_the_menu_ends_the_program_and_the_page_offers_a_new_game(self):
        ways = (("esc", lambda page: page.key("Escape")),
                ("exit-caption", lambda page: page.click(*screens.CAPTION_POINTS[3], hold=0.2)))
        for name, leave in ways:
            with self.subTest(name), Page("exit-" + name) as page:
                to_menu(page)
                self.assertTrue(page.evaluate("!!Module.SDL2.audioContext"))
                leave(page)
                page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                              "the ending page")
                page.keep("ended")
                self.assertEqual(page.evaluate("document.documentElement.dataset.screen"),
                                 "exit")
                # SDL's exit hook closed the output: no audio context is left running.
                self.assertFalse(page.evaluate("!!(Module.SDL2.audioContext)"))
                page.click_page(*page.evaluate(
                    "(() => { const r = document.getElementById('again').getBoundingClientRect();"
                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                              "a fresh page")
                to_intro(page)

    def test_a_game_in_a_background_tab_never_races_to_catch_up(self):
        # A background tab's timers come late, about once a second: each late turn gives one
        # frame, not a burst of all the frames missed since, and back in front the game goes on
        # at its own pace.
        with Page("background") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
            to_menu(page)
            navigate.choose_game(page)
            hidden_at = page.evaluate("performance.now()")
            # Hidden through three of its late turns.
            page.behind_another_tab(
                lambda: page.evaluate("zodiFrames.times.filter(t => t > %f).length" %
                                      (hidden_at + 300)) >= 3,
                "three late turns of the hidden page")
            back = page.evaluate("performance.now()")
            self.assertEqual(page.evaluate("document.visibilityState"), "visible")
            # A second and a bit of frames back in front.
            page.wait_for(lambda: page.evaluate("zodiFrames.times.at(-1)") > back + 1200,
                          "frames a second after the page came back", timeout=5)
            times = page.evaluate("zodiFrames.times")
            # Slowed meanwhile (a gap of over half a second between two frames), and a few
            # frames in all, against a hundred a second from a loop that raced.
            behind = [t for t in times if hidden_at + 300 < t <= back]
            self.assertGreater(max(b - a for a, b in zip(times, times[1:])
                                   if hidden_at < b <= back + 200), 500)
            self.assertLessEqual(len(behind), 15, behind)
            # Back in front: its 100 a second (and a little), no more.
            after = [t for t in times if back < t <= back + 1000]
            self.assertLessEqual(len(after), 110)
            self.assertGreater(len(after), 20)
            page.wait_for_screen("game-after", screens.is_game, timeout=5)

    def test_the_screen_stays_awake_while_the_game_runs_and_again_after_the_background(self):
        with Page("awake") as page:
            page.call("Browser.grantPermissions", permissions=["wakeLockScreen"])
            page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_WAKE_LOCKS)
            page.open()
            self.assertEqual(page.evaluate("zodiLocks.length"), 0)
            to_menu(page)
            page.wait_for(lambda: page.evaluate("zodiLocks.length === 1 && zodiLocks[0].held"),
                          "the wake lock")
            # Hidden, the browser lets go; shown again, the page takes it again.
            page.behind_another_tab(lambda: page.evaluate("!zodiLocks[0].held"),
                                    "the lock let go in the background")
            page.wait_for(lambda: page.evaluate("zodiLocks.length === 2 && zodiLocks[1].held"),
                          "the wake lock again")
            page.key("Escape")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")
            page.wait_for(lambda: page.evaluate("!zodiLocks[1].held"), "the lock let go")

    def test_full_screen_keeps_esc_for_the_game_and_back_leaves_full_screen_not_the_page(self):
        with Page("fullscreen") as page:
            to_menu(page)
            full_screen_and_back(self, page)
            # In full screen again, Esc is the game's: the menu ends the program.
            click_full_screen_button(page)
            page.wait_for(lambda: page.evaluate("!!document.fullscreenElement"), "full screen")
            page.key("Escape")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")

    def test_a_missing_data_file_is_named_on_the_page_and_the_game_then_ends(self):
        with Page("message") as page:
            page.open()
            # Once the data files are in place, before main.
            page.evaluate("Module.onRuntimeInitialized = () => FS.unlink('/uhuhuhu.mp2')")
            page.start_click()
            page.wait_for(lambda: page.evaluate("zodiMessageUp()"), "the message")
            page.keep("message")
            self.assertEqual(page.evaluate("document.getElementById('message-text').textContent"),
                             'Cannot load "uhuhuhu.mp2".')
            # The page goes on meanwhile: no alert() holds it.
            self.assertEqual(page.evaluate("1 + 1"), 2)
            page.key("Return")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")
            self.assertFalse(page.evaluate("zodiMessageUp()"))


# Installed before the page's own scripts: the browsers that give a page no full screen, as
# WebKit on an iPhone (no request on elements; its prefixed one is a video's alone), or a frame
# that may not have it; and a page started from an iPhone's home screen, which fills it.
NO_FULL_SCREEN = {
    "an iPhone": "delete Element.prototype.requestFullscreen; "
                 "delete Element.prototype.webkitRequestFullscreen; "
                 "delete Element.prototype.webkitRequestFullScreen;",
    "full screen not allowed": "Object.defineProperty(Document.prototype, 'fullscreenEnabled', "
                               "{ get: () => false });",
    "started from the home screen": "Object.defineProperty(Navigator.prototype, 'standalone', "
                                    "{ get: () => true });",
}
# Safari's prefixed calls alone, as on an older iPad.
PREFIXED_FULL_SCREEN_ONLY = ("delete Element.prototype.requestFullscreen; "
                             "delete Document.prototype.exitFullscreen;")


def uncaught(page):
    """What the page threw and left uncaught, and the errors it logged, so far."""
    page.evaluate("0")  # the events that came meanwhile, read
    return [event["params"] for event in page.events
            if event.get("method") == "Runtime.exceptionThrown" or
            (event.get("method") == "Runtime.consoleAPICalled" and
             event["params"]["type"] == "error")]


class WithoutFullScreen(unittest.TestCase):
    def test_where_the_page_cannot_go_full_screen_it_has_no_button_and_the_game_plays(self):
        for name, script in NO_FULL_SCREEN.items():
            with self.subTest(name), Page("no-full-screen-" + name.replace(" ", "-")) as page:
                page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
                to_menu(page)
                self.assertFalse(page.evaluate(
                    "getComputedStyle(document.getElementById('fullscreen')).display !== 'none'"),
                    "a full-screen button")
                navigate.choose_game(page)
                page.move(320, 150)
                navigate.drain_energy(page)
                self.assertEqual(uncaught(page), [])

    def test_safari_s_prefixed_full_screen_alone_serves_and_back_leaves_it(self):
        with Page("prefixed-full-screen") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=PREFIXED_FULL_SCREEN_ONLY)
            to_menu(page)
            full_screen_and_back(self, page, "webkitFullscreenElement")
            self.assertEqual(uncaught(page), [])


# Installed before the page's own scripts: counts the ScriptProcessorNodes made, one of which
# SDL's output makes.
COUNT_SCRIPT_PROCESSORS = """(() => {
  window.zodiScriptProcessors = 0;
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    zodiScriptProcessors++;
    return make.apply(this, args);
  };
})()"""

# Installed before the page's own scripts: a browser without audio worklets.
NO_WORKLETS = """(() => {
  delete window.AudioWorkletNode;
  for (const type of [window.BaseAudioContext, window.AudioContext])
    delete type.prototype.audioWorklet;
})()"""

# The game's audio context, suspended as an interruption leaves it (a call, another app, the
# screen locked); its state once it is.
SUSPEND = "Module.SDL2.audioContext.suspend().then(() => Module.SDL2.audioContext.state)"


def heard_again(page, what):
    """Waits for the game's sound heard anew: the peak kept from zero on."""
    page.evaluate("zodiTap.peak = 0")
    page.wait_for(lambda: page.evaluate("zodiTap.peak") > AUDIBLE, what, timeout=10)


class Sound(unittest.TestCase):
    """The game's sound through the page's audio worklet, SDL's where the browser has none, and
    the audio context taken up again after an interruption."""

    def test_the_sound_plays_through_the_pages_audio_worklet_and_not_sdls_audio_node(self):
        with Page("worklet") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_SCRIPT_PROCESSORS)
            start_the_intro_with_sound(self, page)
            self.assertTrue(page.evaluate("zodiAudio.node instanceof AudioWorkletNode"))
            # The worklet plays on: a second more of the mix, reported by the worklet itself.
            played = page.evaluate("zodiAudio.played")
            page.wait_for(lambda: page.evaluate("zodiAudio.played") >= played + 44100,
                          "a second more played by the worklet")
            self.assertEqual(page.evaluate("zodiScriptProcessors"), 0)
            self.assertFalse(page.evaluate("!!Module.SDL2.audio"), "SDL's output opened")

    def test_without_audio_worklets_sdls_audio_node_plays_the_sound(self):
        with Page("no-worklet") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=NO_WORKLETS)
            page.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_SCRIPT_PROCESSORS)
            start_the_intro_with_sound(self, page)
            self.assertEqual(page.evaluate("zodiScriptProcessors"), 1)
            self.assertEqual(page.evaluate("[typeof zodiAudio, zodiAudio.node]"),
                             ["object", None])
            self.assertGreater(page.evaluate("zodiTap.calls"), 0)

    def test_an_interrupted_game_is_heard_again_after_the_next_tap(self):
        with Page("interrupted") as page:
            to_menu(page)
            navigate.choose_game(page)
            page.move(320, 150)
            watch_audio(page)
            heard_again(page, "the game's sound")
            self.assertEqual(page.evaluate(SUSPEND), "suspended")
            page.evaluate("zodiTap.peak = 0")
            self.assertIsNone(within(lambda: page.evaluate("zodiTap.peak") > AUDIBLE,
                                     timeout=1), "heard while interrupted")
            page.press_and_release()
            page.wait_for(lambda: page.evaluate("Module.SDL2.audioContext.state") == "running",
                          "the audio context running again")
            heard_again(page, "the game's sound again")

    def test_a_page_hidden_plays_on_and_shown_again_takes_its_sound_up_again(self):
        with Page("hidden") as page:
            to_menu(page)
            navigate.choose_game(page)
            watch_audio(page)
            heard_again(page, "the game's sound")
            played = []

            def hidden_a_second_then_interrupted():
                # Hidden, the worklet plays on, fed as it reports, not by the page's timers,
                # which the browser slows; after a second of it, the page is interrupted as a
                # phone's is when it is put away.
                if page.evaluate("document.visibilityState") != "hidden":
                    return False
                played.append(page.evaluate("zodiAudio.played"))
                if played[-1] < played[0] + 44100:
                    return False
                return page.evaluate(SUSPEND) == "suspended"
            page.behind_another_tab(hidden_a_second_then_interrupted,
                                    "a second played hidden, then interrupted")
            self.assertEqual(page.evaluate("document.visibilityState"), "visible")
            # Shown again, the sound goes on with no tap.
            page.wait_for(lambda: page.evaluate("Module.SDL2.audioContext.state") == "running",
                          "the audio context running again")
            heard_again(page, "the game's sound again")


# The page as a phone lays it out: where the canvas is, the turn hint, the scroll and zoom.
LAYOUT = """(() => {
  const r = canvas.getBoundingClientRect();
  const turn = document.getElementById('turn');
  return { canvas: [r.x, r.y, r.width, r.height], width: innerWidth, height: innerHeight,
           turn: getComputedStyle(turn).display !== 'none' && turn.getBoundingClientRect().height > 0,
           scroll: [scrollX, scrollY], zoom: visualViewport.scale };
})()"""


def red(p):
    """The pointer's red."""
    return p[0] > 180 and p[1] < 90 and p[2] < 90


class Files(unittest.TestCase):
    def test_each_file_has_brotli_and_gzip_copies_of_the_same_bytes_and_smaller(self):
        for name in page_files() + ["sw.js", "manifest.webmanifest"]:
            with self.subTest(name):
                path = os.path.join(BUILD, name)
                with open(path, "rb") as f:
                    plain = f.read()
                with open(path + ".gz", "rb") as f:
                    gzipped = f.read()
                self.assertEqual(gzip.decompress(gzipped), plain)
                unpacked = subprocess.run(["brotli", "--decompress", "--stdout", path + ".br"],
                                          stdout=subprocess.PIPE, check=True).stdout
                self.assertEqual(unpacked, plain)
                self.assertLess(os.path.getsize(path + ".br"), len(gzipped))
                self.assertLess(len(gzipped), len(plain))


    def test_the_page_names_an_icon_that_it_has(self):
        with Page("icon") as page:
            page.open()
            found = page.evaluate(
                "fetch(document.querySelector('link[rel=icon]').href).then(async (r) => "
                "[r.status, r.headers.get('Content-Type'), "
                "Array.from(new Uint8Array(await r.arrayBuffer()).slice(1, 4))])")
            self.assertEqual(found, [200, "image/png", list(b"PNG")])


# The service worker's caches: each one's name and the names of the files it holds.
CACHED = """caches.keys().then((names) => Promise.all(names.map((name) =>
  caches.open(name).then((cache) => cache.keys()).then((requests) =>
    [name, requests.map((request) => request.url.split('/').pop()).sort()]))))"""

# The files that this document fetched, by name.
FETCHED = "performance.getEntriesByType('resource').map((entry) => entry.name.split('/').pop())"


def wait_until_kept(page, folder):
    """Waits until a service worker runs the page and its one cache holds the page and the
    program's files of the build in `folder`; returns that cache's files."""
    page.wait_for(lambda: page.evaluate("!!navigator.serviceWorker.controller"),
                  "a service worker running the page")
    wanted = set(page_files(folder) + ["manifest.webmanifest"])

    def kept():
        cached = page.evaluate(CACHED)
        return cached[0][1] if len(cached) == 1 and wanted <= set(cached[0][1]) else None
    return page.wait_for(kept, "the build's files in one cache, and no other cache")


def site_folder():
    """The page as the build put it together, before the compressed copies."""
    return os.path.join(BUILD, "build", "site")


def put_together_again(folder):
    """A second build of the page in `folder`: the same program with its .js and .wasm changed,
    as a new version's would be (the .js marks the page as the second build; the .wasm gains a
    custom section, which the engine skips), put together by the build's own step."""
    program = os.path.join(BUILD, "build")
    cache = {}
    with open(os.path.join(program, "CMakeCache.txt")) as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            cache[name.split(":")[0]] = value
    made = os.path.join(folder, "program")
    os.makedirs(made)
    for extension in ("js", "wasm", "data"):
        shutil.copy(os.path.join(program, "zodi-vod-odido." + extension), made)
    with open(os.path.join(made, "zodi-vod-odido.js"), "a") as f:
        f.write("\nwindow.zodiSecondBuild = true;\n")
    with open(os.path.join(made, "zodi-vod-odido.wasm"), "ab") as f:
        name = b"zodi-build"
        body = bytes([len(name)]) + name + b"2"
        f.write(bytes([0, len(body)]) + body)
    source = cache["CMAKE_HOME_DIRECTORY"]
    site = os.path.join(folder, "site")
    subprocess.run(["cmake", "-DPROGRAM_DIR=" + made, "-DPAGE_DIR=" + os.path.join(source, "web"),
                    "-DICON_DIR=" + cache["ZODI_ICON_DIR"], "-DSITE_DIR=" + site,
                    "-DVERSION=" + cache["CMAKE_PROJECT_VERSION"],
                    "-DBROTLI=" + cache["ZODI_BROTLI"], "-DGZIP=" + cache["ZODI_GZIP"],
                    "-P", os.path.join(source, "cmake", "web_site.cmake")], check=True)
    return site


def serve_instead(folder, site):
    """The served folder holds `site`'s files, and nothing else."""
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name in os.listdir(site):
        shutil.copy(os.path.join(site, name), folder)


class Installed(unittest.TestCase):
    def test_the_manifest_makes_the_page_installable_with_icons_that_it_has(self):
        with Page("manifest") as page:
            page.open()
            manifest = page.call("Page.getAppManifest")
            self.assertEqual(manifest["errors"], [])
            self.assertEqual(page.call("Page.getInstallabilityErrors")["installabilityErrors"],
                             [])
            # Each icon as the manifest says: there, a PNG of its size; the maskable ones opaque
            # to the corners, where a launcher's mask may leave them.
            icons = page.evaluate("""fetch('manifest.webmanifest').then((r) => r.json())
              .then((manifest) => Promise.all(manifest.icons.map((icon) =>
                fetch(icon.src).then((r) => r.blob()).then(createImageBitmap).then((bitmap) => {
                  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
                  const context = canvas.getContext('2d');
                  context.drawImage(bitmap, 0, 0);
                  return [icon.sizes, icon.purpose, bitmap.width + 'x' + bitmap.height,
                          context.getImageData(0, 0, 1, 1).data[3]];
                }))))""")
            self.assertEqual(sorted((sizes, purpose) for sizes, purpose, _, _ in icons),
                             [("192x192", "any"), ("192x192", "maskable"),
                              ("512x512", "any"), ("512x512", "maskable")])
            for sizes, purpose, drawn, corner in icons:
                self.assertEqual(drawn, sizes)
                self.assertEqual(corner, 255 if purpose == "maskable" else 0, (sizes, purpose))

    def test_after_one_visit_the_game_starts_with_no_network(self):
        with Page("offline") as page:
            page.open()
            wait_until_kept(page, BUILD)
            page.go_offline()
            to_menu(page)

    def test_a_new_build_replaces_the_old_whole_on_the_next_visit(self):
        with tempfile.TemporaryDirectory(prefix="zodi-web-builds-") as work:
            served = os.path.join(work, "served")
            os.makedirs(served)
            serve_instead(served, site_folder())
            second = put_together_again(work)
            old, new = program_files(site_folder()), program_files(second)
            self.assertNotEqual(old["js"], new["js"])
            self.assertNotEqual(old["wasm"], new["wasm"])
            with Page("new-build", folder=served) as page:
                page.open()
                wait_until_kept(page, served)
                serve_instead(served, second)

                to_intro(page)
                self.assertTrue(page.evaluate("window.zodiSecondBuild === true"))
                fetched = set(page.evaluate(FETCHED))
                self.assertLessEqual({new["js"], new["wasm"], new["data"]}, fetched)
                self.assertFalse({old["js"], old["wasm"]} & fetched)
                # The old build's cache gives way to the new one's, whole.
                kept = wait_until_kept(page, served)
                self.assertFalse({old["js"], old["wasm"]} & set(kept))

                # And with no network, the new build is the one that plays.
                page.go_offline()
                to_menu(page)
                self.assertTrue(page.evaluate("window.zodiSecondBuild === true"))


# Screens of several pixel densities: the page's size in CSS pixels, the screen's pixels to a CSS
# pixel, whether it is a phone, and the square of the screen's pixels that each game pixel
# should take: None where a whole number would lose more than a fifth of the size, and the game
# takes the largest size instead.
DENSITIES = [
    (1000, 760, 2, False, 3),  # 1920x1440 of the screen's pixels for the 2000x1460 free
    (1280, 800, 1.5, False, 2),  # 1280x960 for 1920x1155
    # A phone, whose screen pixels are too small for a block's one more or less to show: the
    # largest size, its whole height (1560x1170 of its 2532x1170) with the controls beside it.
    (844, 390, 3, True, None),
    (1366, 768, 1, False, None),  # 640x480 would be 62 % of the 1024x768 beside the controls
]


# Installed before the page's own scripts: once zodiHeld is set, the game's frames no longer
# reach the canvas, which keeps the last one, so that the screen shows the very picture read.
HOLD_FRAMES = """(() => {
  window.zodiHeld = false;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (!zodiHeld)
      put.apply(this, args);
  };
})()"""

# Resolves once the browser has drawn two more frames of the page.
TWO_FRAMES = "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))"


class Sharp(unittest.TestCase):
    def test_each_game_pixel_is_a_whole_square_of_the_screens_pixels_where_the_size_allows(self):
        with Page("sharp") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=HOLD_FRAMES)
            to_menu(page)
            page.evaluate("zodiHeld = true")
            picture = page.picture()
            for width, height, ratio, phone, square in DENSITIES:
                with self.subTest(width=width, height=height, ratio=ratio):
                    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                              deviceScaleFactor=ratio, mobile=phone)
                    page.wait_for(lambda: page.evaluate("innerWidth") == width, "the new size")
                    page.keep("sharp-%dx%d@%s" % (width, height, ratio))
                    page.evaluate(TWO_FRAMES)
                    left, top, shown, _ = page.canvas_box()
                    shot = page.device_screenshot()
                    if square is None:
                        self.check_largest_and_unblended(page, shot, picture)
                        continue
                    # To the 64th of a CSS pixel that the browser lays out in.
                    self.assertAlmostEqual(shown * ratio, 640 * square, delta=ratio / 64)
                    x0, y0 = left * ratio, top * ratio
                    self.assertAlmostEqual(x0, round(x0), delta=ratio / 64, msg="between pixels")
                    self.assertAlmostEqual(y0, round(y0), delta=ratio / 64, msg="between pixels")
                    if phone:
                        continue
                    x0, y0 = round(x0), round(y0)
                    for y in range(480):
                        row = picture.rgb[y * 640 * 3:(y + 1) * 640 * 3]
                        wanted = b"".join(row[i:i + 3] * square for i in range(0, len(row), 3))
                        for line in range(y0 + y * square, y0 + (y + 1) * square):
                            at = (line * shot.width + x0) * 3
                            self.assertEqual(shot.rgb[at:at + len(wanted)], wanted,
                                             "game row %d, screen row %d" % (y, line))

    def check_largest_and_unblended(self, page, shot, picture):
        """As large as the page allows at 4:3, and every pixel of it one of the picture's own
        colours: sharp, no blur."""
        free = page.evaluate("(() => { const r = document.getElementById('screen')"
                             ".getBoundingClientRect(); return [r.width, r.height]; })()")
        left, top, width, height = page.canvas_box()
        self.assertAlmostEqual(width, min(free[0], free[1] * 4 / 3), delta=1)
        colours = {picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3)}
        x0, y0 = round(left) + 1, round(top) + 1
        shown = {shot.rgb[at:at + 3] for y in range(y0, y0 + int(height) - 2)
                 for at in range((y * shot.width + x0) * 3, (y * shot.width + x0 + int(width) - 2) * 3, 3)}
        self.assertLessEqual(shown, colours)


class Lighthouse(unittest.TestCase):
    """Lighthouse's audits of the page as a phone sees it (its default): as an installable web
    app, for accessibility and for the web's best practices, each to the full score. Its
    performance score depends on the machine's speed: the benchmark keeps it."""

    def test_lighthouse_scores_the_page_in_full(self):
        cli = os.environ.get("ZODI_LIGHTHOUSE")
        if not cli:
            self.skipTest("ZODI_LIGHTHOUSE names no Lighthouse (scripts/web.sh --test fetches it)")
        handler = functools.partial(QuietHandler, directory=os.path.abspath(BUILD))
        server = QuietServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with tempfile.TemporaryDirectory(prefix="zodi-lighthouse-") as work:
                report = os.path.join(work, "report.json")
                subprocess.run(
                    ["node", cli, "http://127.0.0.1:%d/" % server.server_address[1],
                     "--only-categories=pwa,accessibility,best-practices", "--quiet",
                     "--chrome-flags=--headless=new --no-sandbox --user-data-dir=" +
                     os.path.join(work, "profile"), "--output=json", "--output-path=" + report],
                    env=dict(os.environ, CHROME_PATH=shutil.which("chromium")), check=True,
                    timeout=300)
                with open(report) as f:
                    result = json.load(f)
        finally:
            server.shutdown()
            server.server_close()
        for name, category in result["categories"].items():
            failed = [audit["id"] for audit in category["auditRefs"] if audit["weight"] > 0 and
                      result["audits"][audit["id"]]["score"] not in (1, None)]
            with self.subTest(name):
                self.assertEqual((category["score"], failed), (1, []))


class Phone(unittest.TestCase):
    def test_a_finger_plays_the_whole_game_on_a_phone_held_sideways(self):
        with Page("phone") as page:
            page.emulate_phone(844, 390)
            page.open()
            self.assertEqual(page.evaluate("document.getElementById('start').textContent"),
                             "Tap to start")
            self.assertTrue(page.evaluate(
                "document.getElementById('controls').hidden && "
                "!document.getElementById('touch-controls').hidden"))
            layout = page.evaluate(LAYOUT)
            # The phone's whole height, 4:3, the controls beside it; no turn hint.
            left, top, width, height = layout["canvas"]
            self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
            self.assertAlmostEqual(height, layout["height"], delta=0.5)
            self.assertFalse(layout["turn"])
            page.keep("sideways")
            check_controls_clear_of_the_picture(self, page)

            page.touch_page("touchStart", left + width / 2, top + height / 2)
            page.touch_page("touchEnd")
            navigate.wait_for_named(page, "intro", timeout=20)
            page.finger_tap(320, 240)
            page.wait_for_screen("menu", screens.is_menu, timeout=20)

            # One tap on "Zodi Vod Odido": one game, which the tap neither fired in nor ended.
            page.finger_tap(*screens.CAPTION_POINTS[0])
            page.wait_for_screen("game", screens.is_game, timeout=20)
            navigate.wait_for_full_energy(page)
            navigate.wait_for_countdown(page, 2)
            # A finger held over the sky fires, and dragged, the pointer follows it.
            page.finger("touchStart", 200, 150)
            try:
                page.wait_for_screen("firing", lambda s: energy(s) < 300, timeout=5)
                for step in range(1, 11):
                    page.finger("touchMove", 200 + 25 * step, 150 + 5 * step)
                shot = page.wait_for_screen(
                    "dragged", lambda s: s.count(430, 180, 470, 220, red) > 30, timeout=5)
                self.assertEqual(shot.count(180, 130, 220, 170, red), 0, "the pointer stayed")
            finally:
                page.finger("touchEnd")
            navigate.wait_for_full_energy(page, "energy-back")
            # A long press is the fire button: no context menu over the canvas or the page.
            for element in ("canvas", "document.getElementById('bar')"):
                self.assertFalse(page.evaluate(
                    "%s.dispatchEvent(new MouseEvent('contextmenu', "
                    "{bubbles: true, cancelable: true}))" % element), element)
            layout_after = page.evaluate(LAYOUT)
            self.assertEqual(layout_after["scroll"], [0, 0])
            self.assertEqual(layout_after["zoom"], 1)

            # A phone has no key to end the round: it runs its minute, shows the score and
            # hands back to the menu. Then the credits, and a tap back to the menu.
            page.wait_for_screen("menu-after-game", screens.is_menu, timeout=75, interval=0.5)
            page.finger_tap(*screens.CAPTION_POINTS[2])
            navigate.wait_for_named(page, "credits", timeout=20)
            page.finger_tap(320, 240)
            page.wait_for_screen("menu-after-credits", screens.is_menu, timeout=20)

    def test_held_upright_the_game_is_as_wide_as_the_phone_under_a_hint_to_turn_it(self):
        with Page("phone-upright") as page:
            page.emulate_phone(390, 844)
            to_intro(page)
            layout = page.evaluate(LAYOUT)
            self.assertTrue(layout["turn"])
            left, top, width, height = layout["canvas"]
            self.assertAlmostEqual(width, layout["width"], delta=1)
            self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)


if __name__ == "__main__":
    unittest.main()
