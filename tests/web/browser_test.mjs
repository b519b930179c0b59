// The player's page as a viewer meets it, in Debian's chromium (headless, software WebGL2 on
// SwiftShader, driven over the DevTools protocol) and Debian's firefox-esr (headed under a
// virtual display, WebGL2 on llvmpipe, driven over WebDriver BiDi).
//
//   node browser_test.mjs <browser> stills <page> <folder> <W>x<H> <time>...
//       draws each still (quick lighting maps) and writes <folder>/frame_<MilliBeats>.png, as
//       show_stills --frame names its own, for picture_compare; the canvas must show the last
//       one as drawn (within a level)
//   node browser_test.mjs chromium play <page> <native stills folder> <until beat>
//       plays the show at 320x180 and looks at the screen and listens: every frame composited
//       (the screencast, with its time) is matched to the native still it shows (the folder
//       holds frame_<MilliBeats>.png at 320x180 every ⅛ beat up to <until beat>), and an
//       analyser beside the output finds the music it hears in the show's own music. The
//       loading bar is on the screen in the last second before the music; frames are shown
//       at a steady rate; the shown beat is the heard one (median within ¼ beat, 90 % within ½);
//       the cut at 68 is on the screen within two frames of its sound; a hidden tab holds
//       picture and music, and they go on together when it is shown; Escape ends the show.
//       DEMO_PLAY_QUERY=<address query> plays another address instead, with 30 minutes to load.
//   node browser_test.mjs firefox play <page> <native stills folder> <until beat>
//       the same in silence (no sound server): the page reads its canvas at every animation
//       frame, matched to the stills against the page's clock
//   node browser_test.mjs <browser> silent <page>
//       with a context that never runs, the page says so in one sentence and the show plays in
//       silence on the page's clock; (chromium) when the context starts later the music takes
//       over at the picture's position
//   node browser_test.mjs <browser> address <page>
//       a malformed address and a refused size get one sentence each, in the message colour;
//       the start screen fits a small window
//   node browser_test.mjs chromium nowebgl <page>
//       with WebGL switched off the page says so in one sentence
//
// Every mode fails on a page error and on a WebGL error or warning in the console. Prints what
// it measured; exits non-zero with a sentence on any failure.
import puppeteer from "puppeteer-core";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { deflateSync, inflateSync } from "node:zlib";
import { pathToFileURL } from "node:url";
import { execFileSync } from "node:child_process";

const [browserName, mode, page, ...rest] = process.argv.slice(2);
const BeatsPerSecond = 125 / 60;

function fail(sentence) {
  console.error(`browser_test (${browserName} ${mode}): ${sentence}`);
  process.exit(1);
}

function onPath(names, hint) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch (e) { /* next */ }
  }
  fail(`no ${names[0]} on the PATH (Debian: apt-get install ${hint})`);
}

// [SECTION] Pictures -----------------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

// An RGB PNG of 8-bit RGBA rows (top first), as show_stills writes its stills.
function png(width, height, rgba) {
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "ascii");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const row = 1 + width * 3;
  const raw = Buffer.alloc(height * row);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) raw[y * row + 1 + x * 3 + c] = rgba[(y * width + x) * 4 + c];
    }
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// An 8-bit RGB or RGBA PNG, not interlaced, as {width, height, rgb} (3 bytes a pixel, top first).
function readPng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("ascii", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) fail("a picture is not an 8-bit RGB(A) PNG");
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = new Uint8Array(stride * height);
  const paeth = (a, b, c) => {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = filter === 0 ? 0 : filter === 1 ? a : filter === 2 ? b : filter === 3 ? (a + b) >> 1 : paeth(a, b, c);
      out[y * stride + x] = (v + p) & 0xff;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0; i < width * height; ++i) for (let c = 0; c < 3; ++c) rgb[i * 3 + c] = out[i * channels + c];
  return { width, height, rgb };
}

// A picture shrunk to 40x22 by box averages, as floats: what matching a frame to a still looks at.
const Small = [40, 22];
function shrink({ width, height, rgb }) {
  const [w, h] = Small;
  const out = new Float32Array(w * h * 3);
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const x0 = Math.floor(x * width / w), x1 = Math.floor((x + 1) * width / w);
      const y0 = Math.floor(y * height / h), y1 = Math.floor((y + 1) * height / h);
      for (let c = 0; c < 3; ++c) {
        let sum = 0;
        for (let yy = y0; yy < y1; ++yy) for (let xx = x0; xx < x1; ++xx) sum += rgb[(yy * width + xx) * 3 + c];
        out[(y * w + x) * 3 + c] = sum / ((x1 - x0) * (y1 - y0));
      }
    }
  }
  return out;
}

function distance(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum / a.length;
}

// [SECTION] The browsers -------------------------------------------------------------------------

const chromiumFlags = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                       "--autoplay-policy=no-user-gesture-required", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--no-first-run", "--allow-file-access-from-files",
                       "--mute-audio"];

async function open(query, { extraFlags = [], initScript = null, viewport = { width: 640, height: 360 } } = {}) {
  const firefox = browserName === "firefox";
  const args = firefox ? [] : chromiumFlags.concat(extraFlags);
  // Root may run chromium only without its sandbox.
  if (!firefox && process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    browser: firefox ? "firefox" : "chrome",
    executablePath: firefox ? onPath(["firefox-esr", "firefox"], "firefox-esr") : onPath(["chromium", "chromium-browser"], "chromium"),
    // Firefox's headless mode has no WebGL here: it runs headed on the virtual display.
    headless: !firefox,
    args,
    extraPrefsFirefox: {
      "media.autoplay.default": 0,
      "media.autoplay.blocking_policy": 0,
      "browser.shell.checkDefaultBrowser": false,
      "app.update.enabled": false,
      "datareporting.policy.dataSubmissionEnabled": false,
      "toolkit.telemetry.reportingpolicy.firstRun": false,
      "devtools.console.stdout.content": true,
    },

    protocolTimeout: 600000,
    defaultViewport: viewport,
  });
  const tab = await browser.newPage();
  const log = [];
  const glProblems = [];
  // Firefox writes its WebGL warnings to the console service, which reaches its standard error
  // and not the protocol's log.
  if (firefox && browser.process() && browser.process().stderr) {
    browser.process().stderr.on("data", (chunk) => {
      for (const line of chunk.toString().split("\n")) {
        if (/WebGL (warning|error)/.test(line)) glProblems.push(line.replace(/^.*?(WebGL (warning|error))/, "$1"));
      }
    });
  }
  tab.on("console", (m) => {
    const text = m.text();
    log.push(`${m.type()}: ${text}`);
    // The stills are read back on purpose: the driver's note that reading stalls is no fault there.
    const readBack = mode === "stills" && /GL Driver Message \(OpenGL, Performance.*ReadPixels/.test(text);
    if ((m.type() === "error" || m.type() === "warn" || m.type() === "warning") && /webgl|GL_|texture|shader|INVALID_/i.test(text) && !readBack) {
      glProblems.push(text);
    }
  });
  tab.on("pageerror", (e) => log.push("page error: " + (e.message || e)));
  if (initScript) await tab.evaluateOnNewDocument(initScript);
  await tab.goto(pathToFileURL(page).href + query);
  // The console is judged once the mode has said what it measured.
  const close = async () => {
    await browser.close();
    if (process.env.DEMO_BROWSER_LOG) console.error(log.join("\n"));
    const errors = log.filter((line) => line.startsWith("page error"));
    if (errors.length) consoleProblems.push(`the page threw: ${errors.join("; ")}`);
    if (glProblems.length) consoleProblems.push(`WebGL said in the console: ${[...new Set(glProblems)].slice(0, 5).join(" | ")}`);
  };
  return { browser, tab, log, close };
}

const consoleProblems = [];
const text = (tab, id) => tab.evaluate((id) => document.getElementById(id).textContent, id);

// [SECTION] Stills -------------------------------------------------------------------------------

async function stills() {
  const [folder, size, ...times] = rest;
  const started = Date.now();
  const { tab, log, close } = await open(`?stills=${times.join(",")}&size=${size}&small-ibl`);
  await tab.waitForFunction(() => Module.demoStillsResult !== undefined, { timeout: 600000, polling: 500 })
    .catch(() => fail(`no stills within 10 minutes\n${log.join("\n")}`));
  // The canvas shows the last still as presented: the same pixels as the screen it was read from.
  const canvasOff = await tab.evaluate(() => {
    const last = Module.demoStills[Module.demoStills.length - 1];
    if (!last) return -1;
    const copy = document.createElement("canvas");
    copy.width = last.width;
    copy.height = last.height;
    const context = copy.getContext("2d");
    context.drawImage(document.getElementById("canvas"), 0, 0);
    const shown = context.getImageData(0, 0, last.width, last.height).data;
    let worst = 0;
    for (let y = 0; y < last.height; ++y) {
      for (let x = 0; x < last.width; ++x) {
        for (let c = 0; c < 3; ++c) {
          const drawn = last.rgba[((last.height - 1 - y) * last.width + x) * 4 + c];
          worst = Math.max(worst, Math.abs(drawn - shown[(y * last.width + x) * 4 + c]));
        }
      }
    }
    return worst;
  });
  const result = await tab.evaluate(() => ({
    error: Module.demoStillsResult.error,
    stills: Module.demoStills.map((s) => ({ time: s.time, width: s.width, height: s.height, rgba: Array.from(s.rgba) })),
  }));
  await close();
  if (result.error) fail(`the page failed: ${result.error}\n${log.join("\n")}`);
  if (result.stills.length !== times.length) fail(`${result.stills.length} stills for ${times.length} times`);
  if (canvasOff < 0 || canvasOff > 1) fail(`the canvas differs from the drawn screen by up to ${canvasOff} levels`);
  for (const s of result.stills) {
    // Rows come bottom-up from the GL.
    const rgba = new Uint8Array(s.rgba);
    const top = new Uint8Array(rgba.length);
    for (let y = 0; y < s.height; ++y) top.set(rgba.subarray((s.height - 1 - y) * s.width * 4, (s.height - y) * s.width * 4), y * s.width * 4);
    writeFileSync(`${folder}/frame_${String(s.time).padStart(6, "0")}.png`, png(s.width, s.height, top));
  }
  console.log(`browser_test (${browserName}): ${result.stills.length} stills at ${size} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

// [SECTION] Listening ----------------------------------------------------------------------------

// Beside every connection to a context's output, an analyser; every `every` ms the page keeps
// what it heard last (its newest 2048 samples, mixed to one channel) with the context's clock and
// the page's. A context made while `holdSound` is set never runs until the test lets it.
function listeningScript(holdSound) {
  return `(() => {
    const Original = window.AudioContext;
    const heard = window.__heard = [];
    window.__contexts = [];
    window.AudioContext = class extends Original {
      constructor(options) {
        super(options);
        window.__contexts.push(this);
        this.__tap = Original.prototype.createAnalyser.call(this);
        this.__tap.fftSize = 2048;
        const block = new Float32Array(2048);
        const context = this;
        setInterval(() => {
          if (context.state !== "running") return;
          context.__tap.getFloatTimeDomainData(block);
          heard.push({ page: performance.now(), clock: context.currentTime, latency: context.outputLatency || context.baseLatency || 0,
                       show: ((window.Module && window.Module.demoHeardFrames) || 0) / 44100, block: Array.from(block) });
          if (heard.length > 400) heard.shift();
        }, 250);
        if (${holdSound}) {
          Original.prototype.suspend.call(this);
          this.resume = () => new Promise(() => {});
          window.__letSoundStart = () => Original.prototype.resume.call(context);
        }
      }
    };
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (target, ...more) {
      if (target instanceof AudioDestinationNode && this.context.__tap && this !== this.context.__tap) connect.call(this, this.context.__tap);
      return connect.call(this, target, ...more);
    };
  })();`;
}

// The music the show plays, mixed to one channel as the analyser mixes it.
async function musicOf(tab) {
  const samples = await tab.evaluate(() => {
    const b = Module.demoAudioBuffer;
    const out = new Float32Array(b.length);
    for (let c = 0; c < b.numberOfChannels; ++c) {
      const d = b.getChannelData(c);
      for (let i = 0; i < b.length; ++i) out[i] += d[i] / b.numberOfChannels;
    }
    return Array.from(out);
  });
  return { rate: 44100, samples: Float32Array.from(samples) };
}

// Where in the music a heard block is: the sample just past its end that matches best within
// ±0.4 s of `guess` seconds (less than half a bar: the music repeats itself bar by bar), or null
// when nothing matches there (silence, another sound, or the guess is off by more).
function findInMusic(music, block, guess) {
  const n = 1024, tail = block.slice(block.length - n);
  let energy = 0;
  for (const v of tail) energy += v * v;
  if (energy < 1e-3) return null;
  const centre = Math.round(guess * music.rate);
  let best = Infinity, bestAt = -1;
  const score = (end) => {
    let sum = 0;
    for (let i = 0; i < n; i += 1) {
      const d = tail[i] - music.samples[end - n + i];
      sum += d * d;
      if (sum >= best) break;
    }
    return sum;
  };
  const reach = Math.round(0.4 * music.rate);
  for (let end = Math.max(n, centre - reach); end <= Math.min(music.samples.length, centre + reach); ++end) {
    const s = score(end);
    if (s < best) { best = s; bestAt = end; }
  }
  return best < 0.01 * energy ? bestAt / music.rate : null;
}

// The heard position (seconds of music) as a line over the page's clock, fitted to the blocks
// found in the music; `guess(block)` says where to look.
function heardLine(music, heard, guess) {
  const points = [];
  for (const h of heard) {
    const at = findInMusic(music, h.block, guess(h));
    if (at !== null) points.push({ page: h.page, music: at - h.latency });
  }
  if (points.length < 4) return null;
  // Fitted twice: a block that matched a like-sounding spot elsewhere drops out of the second fit.
  const fit = (ps) => {
    const n = ps.length;
    const mx = ps.reduce((a, p) => a + p.page, 0) / n, my = ps.reduce((a, p) => a + p.music, 0) / n;
    let sxy = 0, sxx = 0;
    for (const p of ps) { sxy += (p.page - mx) * (p.music - my); sxx += (p.page - mx) * (p.page - mx); }
    const slope = sxy / sxx;
    const at = (page) => my + slope * (page - mx);
    return { slope, at, when: (music) => mx + (music - my) / slope, off: (p) => Math.abs(at(p.page) - p.music) };
  };
  const first = fit(points);
  const kept = points.filter((p) => first.off(p) < 0.05);
  if (kept.length < 0.75 * points.length || kept.length < 4) return null;
  const line = fit(kept);
  return { points: kept.length, of: points.length, slope: line.slope * 1000, worst: Math.max(...kept.map(line.off)),
           at: line.at, when: line.when };
}

// [SECTION] Play ---------------------------------------------------------------------------------

const MatchReach = 3;  // beats

// The beat a shown picture (shrunk) shows: the nearest native still within MatchReach of the
// heard beat, or null when a still more than ½ beat away matches it about as well (a shot that
// pulses with the beat, a still moment: it tells no beat).
function beatShown(small, stills, heardBeat) {
  const near = stills.filter((s) => Math.abs(s.beat - heardBeat) <= MatchReach).map((s) => ({ d: distance(small, s.small), beat: s.beat }));
  if (!near.length) return null;
  const best = near.reduce((a, b) => (b.d < a.d ? b : a));
  const rival = near.filter((s) => Math.abs(s.beat - best.beat) > 0.5).reduce((a, b) => (b.d < a.d ? b : a), { d: Infinity });
  return rival.d < 1.05 * best.d + 1 ? null : best.beat;
}

// Judges what the screen showed against what was heard: `shownBeats` [{page, heard, shown}] of
// the frames between the count-in and `until`, `untold` more that told no beat, and when the
// heard position passed the cut at 68 (page ms). Answers the measured line for the log.
function judgeScreen(shownBeats, untold, until, cutHeard) {
  const seconds = (until - 4.5) / BeatsPerSecond;
  const rate = (shownBeats.length + untold) / seconds;
  if (untold > 0.5 * (shownBeats.length + untold)) fail(`${untold} of ${shownBeats.length + untold} frames shown matched no one beat`);
  const offsets = shownBeats.map((b) => b.shown - b.heard);
  if (process.env.DEMO_BROWSER_LOG) console.error(shownBeats.map((b) => `${b.heard.toFixed(2)}→${b.shown}`).join(" "));
  const leastRate = 3;
  if (rate < leastRate) fail(`the screen showed ${rate.toFixed(1)} frames a second of music (at least ${leastRate} expected)`);
  const median = quantile(offsets, 0.5), within = offsets.filter((o) => Math.abs(o) <= 0.5).length / offsets.length;
  if (Math.abs(median) > 0.25 || within < 0.9) {
    fail(`the screen showed beats ${median.toFixed(2)} beat from the heard ones (median); ${(within * 100).toFixed(0)} % within ½ beat`);
  }
  const cutShown = shownBeats.find((b) => b.shown >= 68);
  const frameTime = 1000 / rate;
  if (!cutShown) fail("the cut at beat 68 never reached the screen");
  const cutLate = cutShown.page - cutHeard;
  if (cutLate > 2 * frameTime + 50 || cutLate < -2 * frameTime - 50) {
    fail(`the cut at beat 68 reached the screen ${cutLate.toFixed(0)} ms from its sound (a frame is ${frameTime.toFixed(0)} ms)`);
  }
  return `${rate.toFixed(1)} frames shown a second of music; shown minus heard beat: median ${median.toFixed(2)}, 10th/90th percentile ` +
         `${quantile(offsets, 0.1).toFixed(2)}/${quantile(offsets, 0.9).toFixed(2)}, ${(within * 100).toFixed(0)} % within ½ beat ` +
         `(${offsets.length} frames; ${untold} more told no beat); the cut at 68 on the screen ${cutLate.toFixed(0)} ms after its sound`;
}
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

async function play() {
  const [stillsFolder, untilText] = rest;
  const until = Number(untilText);
  // The native stills: frame_<MilliBeats>.png.
  const stills = readdirSync(stillsFolder).filter((f) => /^frame_\d+\.png$/.test(f)).sort()
    .map((f) => ({ beat: Number(f.slice(6, 12)) / 1000, small: shrink(readPng(readFileSync(`${stillsFolder}/${f}`))) }));
  if (stills.length < 8) fail(`too few native stills in ${stillsFolder}`);
  // DEMO_PLAY_QUERY measures another address (the default one: "?"), with more time to load.
  const query = process.env.DEMO_PLAY_QUERY || "?size=320x180&small-ibl";
  const loadingLimit = process.env.DEMO_PLAY_QUERY ? 1800000 : 240000;
  const { tab, log, close } = await open(query, { initScript: listeningScript(false), viewport: { width: 320, height: 180 } });
  const origin = await tab.evaluate(() => performance.timeOrigin);
  // Every frame composited, with the page's time it was shown at.
  const shown = [];
  const devtools = await tab.createCDPSession();
  devtools.on("Page.screencastFrame", (f) => {
    shown.push({ page: f.metadata.timestamp * 1000 - origin, png: Buffer.from(f.data, "base64") });
    devtools.send("Page.screencastFrameAck", { sessionId: f.sessionId }).catch(() => {});
  });
  await devtools.send("Page.startScreencast", { format: "png", everyNthFrame: 1 });
  await tab.click("#play");
  const clicked = Date.now();
  // Until the show's music has passed `until`, the page failed, or loading took too long.
  let musicStart = null;
  for (;;) {
    const s = await tab.evaluate(() => ({ failed: document.getElementById("message").textContent,
                                          notice: (document.getElementById("notice") || {}).textContent || "",
                                          heard: (Module.demoHeardFrames || 0) / 44100, page: performance.now() }));
    if (s.failed) fail(`the page says: ${s.failed}\n${log.join("\n")}`);
    if (s.notice) fail(`the page says over the picture: ${s.notice}`);
    if (s.heard > 0 && musicStart === null) musicStart = (Date.now() - clicked) / 1000;
    if (s.heard * BeatsPerSecond > until + 1) break;
    if (Date.now() - clicked > loadingLimit) fail(`the music had not passed beat ${until} ${loadingLimit / 60000} minutes after Play\n${log.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  // A hidden tab holds picture and music; shown again, both go on.
  const hiddenFor = 2000;
  const hiding = await tab.evaluate(async (hiddenFor) => {
    const setVisibility = (state) => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => state === "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const hiddenAt = performance.now();
    setVisibility("hidden");
    await wait(300);
    const before = Module.demoHeardFrames;
    await wait(hiddenFor);
    const after = Module.demoHeardFrames;
    const state = Module.demoAudioContext.state;
    setVisibility("visible");
    await wait(1500);
    return { hiddenAt, held: (after - before) / 44100, state, moved: (Module.demoHeardFrames - after) / 44100 };
  }, hiddenFor);
  await devtools.send("Page.stopScreencast");
  const music = await musicOf(tab);
  const heardBlocks = await tab.evaluate(() => window.__heard);
  await tab.keyboard.press("Escape");
  await tab.waitForFunction(() => document.getElementById("message").textContent.includes("ended"), { timeout: 20000 })
    .catch(() => fail("Escape did not end the show within 20 s"));
  await close();

  // What was heard: a line over the page's clock, from the blocks heard before the tab was hidden.
  const playedBlocks = heardBlocks.filter((h) => h.block.some((v) => v !== 0));
  if (!playedBlocks.length) fail("the analyser beside the output heard nothing");
  // The show's own position (as the page reads it) only says where to look.
  const line = heardLine(music, playedBlocks.filter((h) => h.page < hiding.hiddenAt), (h) => h.show);
  if (!line) fail("the analyser beside the output did not hear the show's music");
  if (Math.abs(line.slope - 1) > 0.02 || line.worst > 0.05) {
    fail(`the music heard does not follow the page's clock: ${line.slope.toFixed(3)} s a second, ${line.worst.toFixed(3)} s off at worst`);
  }
  const beatsAt = (page) => line.at(page) * BeatsPerSecond;

  // What was shown: each composited frame matched to the native still it is nearest to.
  const shownBeats = [];
  let lastBarBefore = null, untold = 0;
  for (const f of shown) {
    const heardBeat = beatsAt(f.page);
    if (heardBeat < -1) {
      // Before the music: the loading bar, white at its left end.
      const picture = readPng(f.png);
      const x = Math.floor(picture.width * 0.02), y = Math.floor(picture.height / 2);
      if (picture.rgb[(y * picture.width + x) * 3] > 200) lastBarBefore = f.page;
      continue;
    }
    if (heardBeat < 4.5 || heardBeat > until) continue;  // the count-in is black
    const shownBeat = beatShown(shrink(readPng(f.png)), stills, heardBeat);
    if (shownBeat === null) {
      ++untold;
      continue;
    }
    shownBeats.push({ page: f.page, heard: heardBeat, shown: shownBeat });
  }
  const musicStartPage = line.when(0);
  if (lastBarBefore === null || musicStartPage - lastBarBefore > 1500) {
    fail(`the loading bar was not on the screen in the last second and a half before the music (last seen ${lastBarBefore === null ? "never" : ((musicStartPage - lastBarBefore) / 1000).toFixed(1) + " s before"})`);
  }
  const screen = judgeScreen(shownBeats, untold, until, line.when(68 / BeatsPerSecond));
  if (Math.abs(hiding.held) > 0.05 || hiding.state !== "suspended") {
    fail(`a hidden tab did not hold the music (it moved ${hiding.held.toFixed(2)} s in ${hiddenFor / 1000} s; the context ${hiding.state})`);
  }
  if (hiding.moved < 0.5) fail(`the music did not go on when the tab was shown again (${hiding.moved.toFixed(2)} s in 1.5 s)`);
  console.log(`browser_test (${browserName}): music ${musicStart.toFixed(1)} s after Play, the loading bar on the screen until ` +
              `${((musicStartPage - lastBarBefore) / 1000).toFixed(2)} s before it; ${screen}; hidden ${hiddenFor / 1000} s: the music held; ` +
              `Escape ended it`);
}

// Firefox: the protocol has no screencast, so the page reads its own canvas at every animation
// frame (what the browser is about to show; the drawing buffer is kept), shrunk in the page as
// the stills are shrunk here, with the music's position then. Without a sound server the show
// plays in silence: the position is the page's clock.
const canvasReadScript = `(() => {
  window.__shown = [];
  const [w, h] = [${Small[0]}, ${Small[1]}];
  const copy = document.createElement("canvas");
  let last = "";
  const look = () => {
    requestAnimationFrame(look);
    const source = document.getElementById("canvas");
    const sound = window.Module && window.Module.demoSound;
    if (!sound || !source || source.width === 0) return;
    copy.width = source.width;
    copy.height = source.height;
    const context = copy.getContext("2d", { willReadFrequently: true });
    context.drawImage(source, 0, 0);
    const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
    const small = new Array(w * h * 3).fill(0);
    for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
      const x0 = Math.floor(x * copy.width / w), x1 = Math.floor((x + 1) * copy.width / w);
      const y0 = Math.floor(y * copy.height / h), y1 = Math.floor((y + 1) * copy.height / h);
      for (let c = 0; c < 3; ++c) {
        let sum = 0;
        for (let yy = y0; yy < y1; ++yy) for (let xx = x0; xx < x1; ++xx) sum += rgba[(yy * copy.width + xx) * 4 + c];
        small[(y * w + x) * 3 + c] = sum / ((x1 - x0) * (y1 - y0));
      }
    }
    const key = small.join(",");
    if (key === last) return;
    last = key;
    window.__shown.push({ page: performance.now(), heard: sound.position(), small });
  };
  requestAnimationFrame(look);
})();`;

async function playByCanvas() {
  const [stillsFolder, untilText] = rest;
  const until = Number(untilText);
  const stills = readdirSync(stillsFolder).filter((f) => /^frame_\d+\.png$/.test(f)).sort()
    .map((f) => ({ beat: Number(f.slice(6, 12)) / 1000, small: shrink(readPng(readFileSync(`${stillsFolder}/${f}`))) }));
  if (stills.length < 8) fail(`too few native stills in ${stillsFolder}`);
  const { tab, log, close } = await open("?size=320x180&small-ibl", { initScript: canvasReadScript, viewport: { width: 320, height: 180 } });
  await tab.click("#play");
  const clicked = Date.now();
  for (;;) {
    const s = await tab.evaluate(() => ({ failed: document.getElementById("message").textContent,
                                          heard: (Module.demoHeardFrames || 0) / 44100 }));
    if (s.failed) fail(`the page says: ${s.failed}\n${log.join("\n")}`);
    if (s.heard * BeatsPerSecond > until + 1) break;
    if (Date.now() - clicked > 240000) fail(`the music had not passed beat ${until} 4 minutes after Play\n${log.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  const shown = await tab.evaluate(() => window.__shown);
  await tab.keyboard.press("Escape");
  await tab.waitForFunction(() => document.getElementById("message").textContent.includes("ended"), { timeout: 20000 })
    .catch(() => fail("Escape did not end the show within 20 s"));
  await close();
  // The page's clock as a line over the page's time, for when the cut was "heard".
  const playing = shown.filter((f) => f.heard > 0);
  if (playing.length < 8) fail(`${playing.length} frames were read from the canvas while the show played`);
  const [a, b] = [playing[0], playing[playing.length - 1]];
  const cutHeard = a.page + (68 / BeatsPerSecond - a.heard) * (b.page - a.page) / (b.heard - a.heard);
  const shownBeats = [];
  let untold = 0;
  for (const f of playing) {
    const heardBeat = f.heard * BeatsPerSecond;
    if (heardBeat < 4.5 || heardBeat > until) continue;
    const shownBeat = beatShown(Float32Array.from(f.small), stills, heardBeat);
    if (shownBeat === null) ++untold;
    else shownBeats.push({ page: f.page, heard: heardBeat, shown: shownBeat });
  }
  const screen = judgeScreen(shownBeats, untold, until, cutHeard);
  console.log(`browser_test (${browserName}): in silence on the page's clock, read from the canvas at each animation frame: ${screen}`);
}

// [SECTION] No sound -----------------------------------------------------------------------------

async function silent() {
  const firefox = browserName === "firefox";
  // Firefox without a sound server never runs its context by itself; chromium is made to.
  const { tab, log, close } = await open("?size=320x180&small-ibl", { initScript: firefox ? null : listeningScript(true) });
  await tab.click("#play");
  const clicked = Date.now();
  let sentence = "";
  while (!sentence) {
    sentence = await text(tab, "notice");
    const failed = await text(tab, "message");
    if (failed) fail(`the page says: ${failed}\n${log.join("\n")}`);
    if (Date.now() - clicked > 300000) fail(`no word on the sound 5 minutes after Play\n${log.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  if (!/sound/.test(sentence) || sentence.split(". ").length > 1) fail(`the page's word on the sound is not one sentence about it: ${sentence}`);
  // The show plays on the page's clock: the music's position and the frames move with the time.
  const moved = await tab.evaluate(async () => {
    const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const heard0 = Module.demoHeardFrames, presents0 = Module.demoPresents, t0 = performance.now();
    await wait(3000);
    return { heard: (Module.demoHeardFrames - heard0) / 44100, seconds: (performance.now() - t0) / 1000, frames: Module.demoPresents - presents0 };
  });
  if (Math.abs(moved.heard - moved.seconds) > 0.25) fail(`in silence the show moved ${moved.heard.toFixed(2)} s in ${moved.seconds.toFixed(2)} s`);
  if (moved.frames < 3) fail(`in silence ${moved.frames} frames were presented in ${moved.seconds.toFixed(1)} s`);
  let takeOver = "";
  if (!firefox) {
    // The sound starts after all: the music comes in where the picture is.
    const music = await musicOf(tab);
    await tab.evaluate(() => window.__letSoundStart());
    await tab.waitForFunction(() => document.getElementById("notice").textContent === "", { timeout: 5000 })
      .catch(() => fail("the sentence stayed on the picture once the sound had started"));
    const at = await tab.evaluate(async () => {
      await new Promise((resolve) => setTimeout(resolve, 2500));
      // The music's own position, before the lead a frame time gets for the screen.
      return { heard: Module.demoSound.position(), page: performance.now() };
    });
    const blocks = (await tab.evaluate(() => window.__heard)).filter((h) => h.page > at.page - 2000);
    const line = heardLine(music, blocks, (h) => h.show);
    if (!line) fail("once the sound had started the analyser did not hear the show's music at the picture's position");
    const off = line.at(at.page) - at.heard;
    if (Math.abs(off) > 0.1) fail(`once the sound had started the music heard was ${off.toFixed(3)} s from the show's position`);
    takeOver = `; the sound started later and took over the clock ${(off * 1000).toFixed(0)} ms from the picture`;
  }
  await tab.keyboard.press("Escape");
  await tab.waitForFunction(() => document.getElementById("message").textContent.includes("ended"), { timeout: 20000 })
    .catch(() => fail("Escape did not end the show within 20 s"));
  // Play again takes the same context.
  const contexts = await tab.evaluate(async () => {
    document.getElementById("play").click();
    await new Promise((resolve) => setTimeout(resolve, 500));
    const count = window.__contexts ? window.__contexts.length : -1;
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    return count;
  });
  if (contexts > 1) fail(`Play again made a second AudioContext`);
  await close();
  console.log(`browser_test (${browserName}): without sound: "${sentence}" ${((Date.now() - clicked) / 1000).toFixed(0)} s after Play; ` +
              `${moved.heard.toFixed(2)} s of show in ${moved.seconds.toFixed(2)} s, ${moved.frames} frames${takeOver}`);
}

// [SECTION] The address, no WebGL ---------------------------------------------------------------

async function address() {
  const cases = [
    { query: "?x=%", says: "does not decode" },
    { query: "?size=abc", says: "is not a size" },
    { query: "?size=64x36", says: "too small" },
    { query: "?size=9000x9000", says: "too large" },
  ];
  for (const c of cases) {
    const { tab, close } = await open(c.query);
    await tab.click("#play");
    await tab.waitForFunction(() => document.getElementById("message").textContent !== "", { timeout: 30000 })
      .catch(() => fail(`${c.query} got no sentence`));
    const said = await text(tab, "message");
    const colour = await tab.evaluate(() => getComputedStyle(document.getElementById("message")).color);
    await close();
    if (!said.includes(c.says)) fail(`${c.query}: the page says '${said}'`);
    if (colour !== "rgb(255, 136, 136)") fail(`${c.query}: the sentence is drawn in ${colour}, not the message colour`);
  }
  // The start screen fits a small window: the title, the button and the lines all inside it.
  for (const viewport of [{ width: 320, height: 180 }, { width: 180, height: 320 }]) {
    const { tab, close } = await open("", { viewport });
    const outside = await tab.evaluate(() => [...document.querySelectorAll("#start > *")].filter((e) => {
      const r = e.getBoundingClientRect();
      return e.scrollWidth > e.clientWidth + 1 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight;
    }).map((e) => e.tagName.toLowerCase() + (e.id ? "#" + e.id : "")));
    await close();
    if (outside.length) fail(`at ${viewport.width}x${viewport.height} the start screen's ${outside.join(", ")} do not fit the window`);
  }
  console.log(`browser_test (${browserName}): ${cases.map((c) => c.query).join(", ")} each got a sentence; the start screen fits 320x180 and 180x320`);
}

async function noWebgl() {
  const { tab, close } = await open("?size=320x180", { extraFlags: ["--disable-webgl", "--disable-3d-apis"] });
  await tab.click("#play");
  const said = await text(tab, "message");
  await close();
  if (!said.includes("WebGL2")) fail(`without WebGL the page says '${said}'`);
  console.log(`browser_test (${browserName}): without WebGL: ${said}`);
}

const modes = { stills, play: browserName === "firefox" ? playByCanvas : play, silent, address, nowebgl: noWebgl };
if (!["chromium", "firefox"].includes(browserName) || !modes[mode]) {
  fail("usage: browser_test.mjs chromium|firefox stills|play|silent|address|nowebgl <page> ...");
}
await modes[mode]();
if (consoleProblems.length) fail(consoleProblems.join("; "));
