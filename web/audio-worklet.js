// The game's sound output, on the browser's audio thread: it plays the frames that the page's
// main thread mixes ahead of it and posts it (web/audio.js), and tells that thread how far it has
// played. A post gives frames from a frame of the mix on, in place of whatever was queued from
// there: a sound started in the game is mixed again from the frame about to play, and heard at
// once rather than behind all that is queued.
'use strict';

// The frames to play, as a list of pieces of the mix, each from a frame of its own on; those
// queued lie end to end from `played` on. Apart from the processor, so that node can test it.
class FrameQueue {
  constructor() {
    this.pieces = []; // { from, left, right }, in order
    this.played = 0; // frames of the mix played, or passed over while it ran dry
    // Whether the frames it played last were silence (or it played none yet): a quantum that it
    // cannot fill then (the page busy starting the game, or loading between its screens) only
    // holds back what comes next, where after sound it is a gap that the player hears.
    this.quiet = true;
    this.underruns = 0; // quanta that it could not fill after sound
    this.quietGaps = 0; // quanta that it could not fill after silence
    this.late = 0; // posts that came after their first frame had played
    this.lateFrames = 0; // the most frames such a post came late by
  }

  // The frame after the last one queued.
  end() {
    const last = this.pieces[this.pieces.length - 1];
    return last ? last.from + last.left.length : this.played;
  }

  // Frames of the mix from `from` on (`left` and `right`, Float32Arrays), in place of those
  // queued from there. Those it has played already are left out: a post that comes late is
  // heard from the frame that plays now, on the same frame of the mix as it would have been.
  // A post beyond the end of the queue is taken to follow it.
  put(from, left, right) {
    from = Math.min(from, this.end());
    let skip = 0;
    if (from < this.played) {
      skip = Math.min(this.played - from, left.length);
      this.late++;
      this.lateFrames = Math.max(this.lateFrames, this.played - from);
      from = this.played;
    }
    while (this.pieces.length > 0) {
      const last = this.pieces[this.pieces.length - 1];
      if (last.from >= from) {
        this.pieces.pop();
      } else {
        if (last.from + last.left.length > from) {
          last.left = last.left.subarray(0, from - last.from);
          last.right = last.right.subarray(0, from - last.from);
        }
        break;
      }
    }
    if (skip < left.length)
      this.pieces.push({ from: from, left: left.subarray(skip), right: right.subarray(skip) });
  }

  // Fills the output's channels with the next frames; silence for what it has not, which
  // counts as an underrun where it follows sound.
  take(left, right) {
    let filled = 0;
    while (filled < left.length && this.pieces.length > 0) {
      const piece = this.pieces[0];
      const at = this.played - piece.from;
      const count = Math.min(piece.left.length - at, left.length - filled);
      left.set(piece.left.subarray(at, at + count), filled);
      right.set(piece.right.subarray(at, at + count), filled);
      filled += count;
      this.played += count;
      if (this.played >= piece.from + piece.left.length)
        this.pieces.shift();
    }
    if (filled > 0)
      this.quiet = !sounds(left, filled) && !sounds(right, filled);
    if (filled < left.length) {
      left.fill(0, filled);
      right.fill(0, filled);
      if (this.quiet)
        this.quietGaps++;
      else
        this.underruns++;
    }
  }
}

// Whether any of the first `count` samples of `channel` is not silence.
function sounds(channel, count) {
  for (let i = 0; i < count; i++) {
    if (channel[i] !== 0)
      return true;
  }
  return false;
}

// The processor reports every few quanta (a quantum is 128 frames, 2.9 ms), and at once when it
// ran dry.
const REPORT_QUANTA = 4;

if (typeof registerProcessor === 'function') {
  class GameOutput extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new FrameQueue();
      this.quanta = 0;
      this.closed = false;
      this.port.onmessage = (event) => {
        const message = event.data;
        if (message.close)
          this.closed = true;
        else
          this.queue.put(message.from, message.left, message.right);
      };
    }

    process(inputs, outputs) {
      const channels = outputs[0];
      const underruns = this.queue.underruns;
      this.queue.take(channels[0], channels[1] || new Float32Array(channels[0].length));
      if (++this.quanta % REPORT_QUANTA === 0 || this.queue.underruns !== underruns) {
        // The frame of the context after this quantum, against which the page reckons where the
        // mix plays by the context's clock.
        this.port.postMessage({ played: this.queue.played, frame: currentFrame + channels[0].length,
                                underruns: this.queue.underruns,
                                quietGaps: this.queue.quietGaps, late: this.queue.late,
                                lateFrames: this.queue.lateFrames });
      }
      return !this.closed;
    }
  }
  registerProcessor('zodi-output', GameOutput);
}

if (typeof module === 'object')
  module.exports = { FrameQueue };
