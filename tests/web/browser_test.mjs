// The player's page in Debian's chromium, headless, with its software WebGL2 (SwiftShader).
//
//   node browser_test.mjs stills <page> <folder> <W>x<H> <time>...
//       draws each still (quick lighting maps) and writes <folder>/frame_<MilliBeats>.png, as
//       show_stills --frame names its own, for picture_compare; the canvas must show the last
//       one as drawn (within a level)
//   node browser_test.mjs play <page> <seconds>
//       starts the show as a click would and plays it for a while: the canvas shows the loading
//       bar, full, in the last second before the music; the music's position, as the
//       show reads it, moves with the audio clock read at the same moments; frames are
//       presented; Escape ends it
//   node browser_test.mjs nowebgl <page>
//       with WebGL switched off the page says so in one sentence
//
// Prints what it measured; exits non-zero with a sentence on any failure.
import { chromium } from "playwright-core";
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { pathToFileURL } from "node:url";
import { execFileSync } from "node:child_process";

const [mode, page, ...rest] = process.argv.slice(2);

function fail(sentence) {
  console.error("browser_test: " + sentence);
  process.exit(1);
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch (e) { /* next */ }
  }
  fail("no chromium on the PATH (Debian: apt-get install chromium)");
}

// An RGB PNG of 8-bit RGBA rows (top first), as show_stills writes its stills.
function png(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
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

const flags = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
               "--autoplay-policy=no-user-gesture-required", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run", "--allow-file-access-from-files"];

async function open(query, extraFlags = []) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags.concat(extraFlags) });
  const tab = await browser.newPage();
  const log = [];
  tab.on("console", (m) => log.push(m.text()));
  tab.on("pageerror", (e) => log.push("page error: " + e.message));
  const url = pathToFileURL(page).href + query;
  await tab.goto(url);
  return { browser, tab, log };
}

async function stills() {
  const [folder, size, ...times] = rest;
  const started = Date.now();
  const { browser, tab, log } = await open(`?stills=${times.join(",")}&size=${size}&small-ibl`);
  await tab.waitForFunction(() => Module.demoStillsResult !== undefined, null, { timeout: 600000, polling: 500 })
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
    drawnAt: Module.demoStills.map((s) => s.drawnAt),
  }));
  await browser.close();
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
  const between = result.drawnAt.slice(1).map((t, i) => t - result.drawnAt[i]);
  if (process.env.DEMO_BROWSER_LOG) console.error(log.join("\n"));
  console.log(`browser_test: ${result.stills.length} stills at ${size} in ${((Date.now() - started) / 1000).toFixed(1)} s; ` +
              `a still every ${between.length ? (between.reduce((a, b) => a + b) / between.length).toFixed(0) : "-"} ms`);
}

async function play() {
  const seconds = Number(rest[0] || 8);
  const { browser, tab, log } = await open("?size=320x180&small-ibl");
  await tab.click("#play");
  const t0 = Date.now();
  // Until the music has started and played for `seconds`, or the page failed.
  const samples = [];
  let loadedAfter = null;
  const barsBeforeMusic = [];  // the bar stands full through the warm-up, between its frames
  while ((Date.now() - t0) / 1000 < 60 + seconds) {
    const s = await tab.evaluate(() => ({
      failed: document.getElementById("message").textContent,
      heard: Module.demoHeardFrames || 0,
      clock: Module.demoHeardClock ?? -1,
      presents: Module.demoPresents || 0,
      // The loading bar's left end, as the canvas shows it: white once loading is under way.
      bar: (() => {
        const source = document.getElementById("canvas");
        const copy = document.createElement("canvas");
        copy.width = copy.height = 1;
        copy.getContext("2d").drawImage(source, Math.floor(source.width * 0.02), Math.floor(source.height / 2), 1, 1, 0, 0, 1, 1);
        return copy.getContext("2d").getImageData(0, 0, 1, 1).data[0];
      })(),
    }));
    if (s.heard === 0) barsBeforeMusic.push(s.bar);
    if (s.failed) fail(`the page says: ${s.failed}\n${log.join("\n")}`);
    if (s.heard > 0) {
      if (loadedAfter === null) loadedAfter = (Date.now() - t0) / 1000;
      samples.push(s);
      if (s.heard / 44100 >= seconds) break;
    }
    await tab.waitForTimeout(250);
  }
  if (loadedAfter === null) fail(`the music never started within 60 s\n${log.join("\n")}`);
  const lastBars = barsBeforeMusic.slice(-4);
  if (process.env.DEMO_BROWSER_LOG) console.error(barsBeforeMusic.join(" "));
  if (!lastBars.some((red) => red > 200))
    fail(`the canvas did not show the loading bar in the last second before the music (red ${lastBars.join(", ")} at its left end)`);
  const last = samples[samples.length - 1];
  const first = samples[0];
  const heard = (last.heard - first.heard) / 44100;
  const clock = last.clock - first.clock;
  if (Math.abs(heard - clock) > 0.25) fail(`the show's music position moved ${heard.toFixed(2)} s while the audio clock moved ${clock.toFixed(2)} s`);
  const frames = last.presents - first.presents;
  if (frames < 2) fail(`only ${frames} frames were presented in ${clock.toFixed(1)} s of music`);
  await tab.keyboard.press("Escape");
  await tab.waitForFunction(() => document.getElementById("message").textContent.includes("ended"), null, { timeout: 20000 })
    .catch(() => fail("Escape did not end the show within 20 s"));
  await browser.close();
  console.log(`browser_test: the loading bar shown; music after ${loadedAfter.toFixed(1)} s of loading; ${heard.toFixed(2)} s heard against ` +
              `${clock.toFixed(2)} s of audio clock; ${frames} frames (${(frames / clock).toFixed(1)} a second); Escape ended it`);
}

async function noWebgl() {
  const { browser, tab } = await open("?size=320x180", ["--disable-webgl", "--disable-3d-apis"]);
  await tab.click("#play");
  const text = await tab.evaluate(() => document.getElementById("message").textContent);
  await browser.close();
  if (!text.includes("WebGL2")) fail(`without WebGL the page says '${text}'`);
  console.log(`browser_test: without WebGL: ${text}`);
}

const modes = { stills, play, nowebgl: noWebgl };
if (!modes[mode]) fail("usage: browser_test.mjs stills|play|nowebgl <page> ...");
await modes[mode]();
