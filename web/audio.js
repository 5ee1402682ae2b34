// The game's sound on the page. The audio context is made on the player's first click or key,
// which lets a page play sound; where the browser has audio worklets the game plays through one
// of its own (web/audio-worklet.js): the game's mix, on this thread, keeps it some 100 ms ahead,
// and mixes again from the frame about to play whenever what plays changes, so that a sound is
// heard at once (src/shell/sound/sound_web.cpp calls open, position, give and close). Elsewhere
// SDL's own output takes the context. An interruption (a call, another app, the screen locked)
// or a page hidden for a while leaves the context suspended: the next touch or key, or the page
// shown again, resumes it.
'use strict';
window.zodiAudio = (() => {
  const audio = {
    context: null, // the page's audio context, once made
    node: null, // the worklet's node, while the game plays through it
    loaded: false, // whether the worklet's module is ready
    // The worklet's last report: frames of the mix played by then, the context's frame then,
    // the quanta it could not fill so far after sound (underruns) and after silence, which only
    // held back what came next (quietGaps), and the posts that came after their first
    // frame had played, with the most frames one came late by.
    played: 0,
    frame: 0,
    underruns: 0,
    quietGaps: 0,
    late: 0,
    lateFrames: 0,
    reports: 0,
    given: 0, // the frame after the last one posted
  };

  function resume() {
    const context = audio.context;
    if (context && context.state !== 'running' && context.state !== 'closed')
      context.resume().catch(() => {});
  }
  // WebKit takes a touch's end and a click as the player's gesture that may start the sound,
  // the others a key or a pointer let go.
  for (const kind of ['touchend', 'click', 'keydown', 'pointerup'])
    document.addEventListener(kind, resume, true);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible')
      resume();
  });

  // Makes the page's audio context, in the player's click or key, and starts loading the
  // worklet from `workletUrl`; the program's main waits for it (a run dependency of `module`),
  // so that the game's sound opens knowing whether it has it. Null where the browser has no
  // Web Audio.
  audio.begin = (workletUrl, module) => {
    if (!window.AudioContext)
      return null;
    // A phone's silent switch mutes what the page plays as ambient sound, not a game's playback.
    if (navigator.audioSession) {
      try {
        navigator.audioSession.type = 'playback';
      } catch (error) {
        // An older session that takes no type: the default it is.
      }
    }
    // The game mixes at 44100 Hz; the browser converts for a device at another rate. With as
    // little delay as the browser can give: the beam is heard as the finger lands.
    let context;
    try {
      context = new AudioContext({ latencyHint: 0, sampleRate: 44100 });
    } catch (error) {
      context = new AudioContext({ latencyHint: 0 });
    }
    audio.context = context;
    if (window.AudioWorkletNode && context.audioWorklet) {
      const loading = context.audioWorklet.addModule(workletUrl).then(() => {
        audio.loaded = true;
      }, (error) => {
        console.warn('The audio worklet did not load; SDL plays the sound', error);
      });
      module.preRun = [].concat(module.preRun || [], () => {
        module.addRunDependency('zodi-audio-worklet');
        loading.then(() => module.removeRunDependency('zodi-audio-worklet'));
      });
    }
    return context;
  };

  function heard(report) {
    audio.heardAt = performance.now();
    audio.played = report.played;
    audio.frame = report.frame;
    audio.underruns = report.underruns;
    audio.quietGaps = report.quietGaps;
    audio.late = report.late;
    audio.lateFrames = report.lateFrames;
    audio.reports++;
    if (audio.node)
      Module._zodi_feed_sound();
  }

  // The game's output, stereo at `rate`: true when the worklet plays it.
  audio.open = (rate) => {
    const context = audio.context;
    if (!audio.loaded || !context || context.sampleRate !== rate)
      return false;
    const node = new AudioWorkletNode(context, 'zodi-output', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    node.port.onmessage = (event) => heard(event.data);
    node.connect(context.destination);
    audio.node = node;
    audio.frame = Math.round(context.currentTime * rate);
    audio.heardAt = performance.now();
    return true;
  };

  // The frame of the mix that plays now: the last report moved on by the context's clock, or by
  // the page's since the report came, whichever is further. Where the audio thread hands its
  // time over in bursts (Firefox, WebKit), the context's clock as this thread reads it lags by up
  // to a burst: a mix again from there would come after its first frames had played, and the
  // start of a sound would be lost.
  audio.position = () => {
    const context = audio.context;
    const rate = context.sampleRate;
    const byContext = Math.round(context.currentTime * rate) - audio.frame;
    const byPage = Math.round((performance.now() - audio.heardAt) * rate / 1000);
    return audio.played + Math.max(0, byContext, byPage);
  };

  // Frames of the mix from `first` on (`samples`, S16 stereo interleaved), in place of those
  // queued from there.
  audio.give = (samples, first) => {
    const count = samples.length / 2;
    const left = new Float32Array(count);
    const right = new Float32Array(count);
    for (let i = 0; i < count; i++) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    audio.node.port.postMessage({ from: first, left: left, right: right },
                                [left.buffer, right.buffer]);
    audio.given = first + count;
  };

  // The program's end: the output stops and, as SDL's does, the context goes with it.
  audio.close = () => {
    const node = audio.node;
    if (!node)
      return;
    audio.node = null;
    node.port.onmessage = null;
    node.port.postMessage({ close: true });
    node.disconnect();
    audio.context.close().catch(() => {});
    if (Module.SDL2 && Module.SDL2.audioContext === audio.context)
      Module.SDL2.audioContext = undefined;
  };

  return audio;
})();
