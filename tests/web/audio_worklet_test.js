// The page's audio worklet's queue (web/audio-worklet.js), run by node: frames posted from a
// frame of the mix on take the place of those queued from there, a post that comes late is heard
// from the frame that plays, and a quantum that the queue cannot fill is an underrun after sound
// (after silence, a quiet gap).
'use strict';
const assert = require('node:assert');
const path = require('node:path');
const test = require('node:test');

const { FrameQueue } = require(path.join(__dirname, '..', '..', 'web', 'audio-worklet.js'));

// Frames of the mix named by their frame: frame n is n on the left, -n on the right, so that
// what plays shows which frames of which post it was.
function frames(from, count, post = 0) {
  const left = new Float32Array(count);
  const right = new Float32Array(count);
  for (let i = 0; i < count; i++) {
    left[i] = post * 100000 + from + i;
    right[i] = -left[i];
  }
  return [left, right];
}

// The next `count` frames the queue plays, quantum by quantum, on the left (checked against
// the right).
function play(queue, count, quantum = 128) {
  const heard = [];
  for (let done = 0; done < count; done += quantum) {
    const left = new Float32Array(quantum).fill(NaN);
    const right = new Float32Array(quantum).fill(NaN);
    queue.take(left, right);
    for (let i = 0; i < quantum; i++) {
      assert.ok(right[i] === -left[i], `frame ${done + i}: ${left[i]}, ${right[i]}`);
      heard.push(left[i]);
    }
  }
  return heard;
}

function range(from, count, post = 0) {
  return Array.from(frames(from, count, post)[0]);
}

test('posts one after another play end to end', () => {
  const queue = new FrameQueue();
  queue.put(0, ...frames(0, 200));
  queue.put(200, ...frames(200, 300));
  assert.deepStrictEqual(play(queue, 384), range(0, 384));
  assert.strictEqual(queue.played, 384);
  assert.strictEqual(queue.underruns, 0);
});

test('a post takes the place of what was queued from its first frame on', () => {
  const cases = [
    // name, where the new post starts, frames played before it comes
    ['within the first piece', 100, 0],
    ['on a piece boundary', 200, 0],
    ['within a later piece', 350, 128],
    ['at the end of the queue', 500, 256],
  ];
  for (const [name, from, before] of cases) {
    const queue = new FrameQueue();
    queue.put(0, ...frames(0, 200));
    queue.put(200, ...frames(200, 300));
    const first = play(queue, before);
    queue.put(from, ...frames(from, 600, 1));
    const heard = first.concat(play(queue, 640 - before));
    assert.deepStrictEqual(heard, range(0, from).concat(range(from, 640 - from, 1)), name);
  }
});

test('a post that comes late plays on from the frame that plays, on the same frames', () => {
  const queue = new FrameQueue();
  queue.put(0, ...frames(0, 1000));
  play(queue, 256);
  // Meant from frame 200: 56 of its frames have gone by.
  queue.put(200, ...frames(200, 500, 1));
  assert.deepStrictEqual(play(queue, 256), range(256, 256, 1));
  assert.strictEqual(queue.late, 1);
  assert.strictEqual(queue.lateFrames, 56);
  // One that has gone by whole leaves nothing: the rest is silence, and an underrun.
  queue.put(100, ...frames(100, 50, 2));
  assert.deepStrictEqual(play(queue, 128), new Array(128).fill(0));
  assert.strictEqual(queue.underruns, 1);
});

test('a quantum it cannot fill after sound is an underrun, its frames still to come', () => {
  const queue = new FrameQueue();
  assert.deepStrictEqual(play(queue, 256), new Array(256).fill(0));
  assert.strictEqual(queue.underruns, 0, 'before the first post');
  assert.strictEqual(queue.quietGaps, 2, 'before the first post');
  queue.put(0, ...frames(0, 200));
  const heard = play(queue, 256);
  assert.deepStrictEqual(heard, range(0, 200).concat(new Array(56).fill(0)));
  assert.strictEqual(queue.underruns, 1);
  assert.strictEqual(queue.played, 200, 'the frames that it did not have are still to come');
  queue.put(200, ...frames(200, 128));
  assert.deepStrictEqual(play(queue, 128), range(200, 128));
  assert.strictEqual(queue.underruns, 1);
});

test('running dry is an underrun after sound, a quiet gap after silence', () => {
  const silence = (count) => [new Float32Array(count), new Float32Array(count)];
  const cases = [
    // name, the posts played one after another before the queue runs dry, whether it runs dry
    // after sound
    ['nothing posted', [], false],
    ['silence alone', [silence(300)], false],
    ['silence, then sound', [silence(300), frames(300, 100)], true],
    ['sound on the right alone', [[new Float32Array(100), new Float32Array(100).fill(0.5)]], true],
    ['sound, then silence', [frames(1, 100), silence(300)], false],
    ['sound that ends the quantum before', [silence(200), frames(200, 56)], true],
  ];
  for (const [name, posts, afterSound] of cases) {
    const queue = new FrameQueue();
    let count = 0;
    for (const [left, right] of posts) {
      queue.put(count, left, right);
      count += left.length;
    }
    // The quanta that the posts fill whole, then one that they cannot fill, then one with none.
    const quanta = Math.floor(count / 128);
    play(queue, 128 * quanta);
    assert.deepStrictEqual([queue.underruns, queue.quietGaps], [0, 0], name + ': with frames');
    queue.take(new Float32Array(128), new Float32Array(128));
    queue.take(new Float32Array(128), new Float32Array(128));
    assert.deepStrictEqual([queue.underruns, queue.quietGaps], afterSound ? [2, 0] : [0, 2], name);
  }
});

test('a post beyond the end of the queue follows it', () => {
  const queue = new FrameQueue();
  queue.put(0, ...frames(0, 200));
  queue.put(300, ...frames(300, 100, 1));
  assert.deepStrictEqual(play(queue, 384), range(0, 200).concat(range(300, 100, 1),
                                                                   new Array(84).fill(0)));
});
