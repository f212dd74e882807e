// The page's half of the web shell, run inside the module (emcc --pre-js): the canvas's size
// and letterbox, pointer input, the page's visibility, sound's start on the first touch, the
// files fetched after the first frame, and the writable directory /data/ kept in IndexedDB.
//
// Query parameters: size=WxH fixes the frame's size in pixels (else the window's, kept between
// 9:16 and 9:21); time=URL is the server-time service's base URL; as the desktop player's
// options, clock="Y-M-D H:M:S" fixes the clock (each frame then advances it by 1/60 s),
// seed=N seeds the random source and network=0 turns the network off.

(function () {
  const params = new URLSearchParams(typeof location !== "undefined" ? location.search : "");
  const canvas = () => document.getElementById("canvas");
  // Width over height of the frames the screens lay out for: 9:16 (wide) to 9:21 (tall).
  const widest = 9 / 16;
  const tallest = 9 / 21;

  function frameSize() {
    const fixed = /^(\d+)x(\d+)$/.exec(params.get("size") || "");
    if (fixed) return [Number(fixed[1]), Number(fixed[2])];
    const ratio = window.devicePixelRatio || 1;
    const [w, h] = fitted(window.innerWidth, window.innerHeight, window.innerWidth / window.innerHeight);
    return [Math.round(w * ratio), Math.round(h * ratio)];
  }

  // The largest box of the given shape, clamped to the frames' range, inside width x height.
  function fitted(width, height, shape) {
    const clamped = Math.min(widest, Math.max(tallest, shape));
    return width / height > clamped ? [height * clamped, height] : [width, width / clamped];
  }

  // The drawing buffer keeps the size the game started with; the page scales it to the
  // window, with black bars where the window's shape differs.
  function letterbox() {
    const c = canvas();
    const [w, h] = fitted(window.innerWidth, window.innerHeight, c.width / c.height);
    const scale = Math.min(w / c.width, h / c.height);
    const shown = params.get("size") && scale >= 1 ? 1 : scale;
    c.style.width = c.width * shown + "px";
    c.style.height = c.height * shown + "px";
  }

  // --- the writable directory in IndexedDB -------------------------------------------------
  // Every change under /data/ marks the directory dirty; after each frame (and each change of
  // visibility) a dirty directory is written to IndexedDB in one transaction, one write at a
  // time, so that IndexedDB always holds the directory as it was at the end of some frame.
  const persist = { dirty: false, running: false, done: 0, failed: 0, retryAt: 0, milliseconds: [] };
  function watchWrites() {
    const under = (path) => typeof path === "string" && (path === "/data" || path.startsWith("/data/"));
    const streamPath = (stream) => stream && stream.path;
    const wrap = (name, pathOf) => {
      const original = FS[name];
      FS[name] = function () {
        if (under(pathOf.apply(null, arguments))) persist.dirty = true;
        return original.apply(this, arguments);
      };
    };
    wrap("write", (stream) => streamPath(stream));
    wrap("ftruncate", (fd) => { const s = FS.getStream(fd); return streamPath(s); });
    wrap("truncate", (path) => (typeof path === "string" ? path : ""));
    wrap("rename", (from) => from);
    wrap("unlink", (path) => path);
    wrap("rmdir", (path) => path);
    wrap("mkdir", (path) => path);
    wrap("mknod", (path) => path);
  }
  function flush() {
    if (!persist.dirty || persist.running || performance.now() < persist.retryAt) return;
    persist.dirty = false;
    persist.running = true;
    const started = performance.now();
    FS.syncfs(false, (error) => {
      persist.running = false;
      persist.milliseconds.push(performance.now() - started);
      if (persist.milliseconds.length > 100) persist.milliseconds.shift();
      if (error) {
        // Tried again a second later; said once, not at every try.
        if (persist.failed++ === 0) console.warn("whirligo: cannot write the saves to IndexedDB: " + error);
        persist.dirty = true;
        persist.retryAt = performance.now() + 1000;
        return;
      }
      persist.done++;
      if (persist.dirty) flush();
    });
  }
  Module.whirligoPersist = persist;
  Module.whirligoMemory = () => HEAP8.length;

  // --- input -------------------------------------------------------------------------------
  Module.whirligoInput = [];
  function watchPointer() {
    const c = canvas();
    let finger = null;
    const at = (event) => {
      const box = c.getBoundingClientRect();
      return [(event.clientX - box.left) * (c.width / box.width), (event.clientY - box.top) * (c.height / box.height)];
    };
    c.addEventListener("pointerdown", (event) => {
      startAudio();
      if (finger !== null) return;
      finger = event.pointerId;
      c.setPointerCapture(event.pointerId);
      Module.whirligoInput.push([1, ...at(event)]);
      event.preventDefault();
    });
    c.addEventListener("pointermove", (event) => {
      if (event.pointerId !== finger) return;
      Module.whirligoInput.push([2, ...at(event)]);
    });
    const up = (event) => {
      if (event.pointerId !== finger) return;
      finger = null;
      Module.whirligoInput.push([3, ...at(event)]);
    };
    c.addEventListener("pointerup", up);
    c.addEventListener("pointercancel", up);
    c.addEventListener("contextmenu", (event) => event.preventDefault());
  }

  // --- sound ---------------------------------------------------------------------------------
  Module.whirligoAudio = { context: null, master: null, volume: 1, nextId: 1, buffers: new Map(), playing: new Map(), wanted: new Set() };
  function startAudio() {
    const audio = Module.whirligoAudio;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio.context) {
      audio.context = new Context();
      audio.master = audio.context.createGain();
      audio.master.gain.value = audio.volume;
      audio.master.connect(audio.context.destination);
    }
    if (audio.context.state === "suspended") audio.context.resume();
  }

  // --- the files after the first frame ------------------------------------------------------
  // rest.data holds the files the first package lacks, end to end, where /web/rest.json says.
  // It is fetched after the first frame. The engine reads its files synchronously, so a file
  // asked for before it is in waits for it: a synchronous request brings the whole of it then.
  const rest = (Module.whirligoRest = { files: null, bytes: 0, installed: false, fetching: false,
    failed: false, waits: 0, milliseconds: 0 });
  function restFiles() {
    if (!rest.files) {
      const manifest = JSON.parse(FS.readFile("/web/rest.json", { encoding: "utf8" }));
      // Each entry is [name, offset, size]. (Emscripten's minifier mangles destructuring here.)
      rest.files = new Map(manifest.files.map((entry) => ["/resources/" + entry[0], entry]));
      rest.bytes = manifest.bytes;
    }
    return rest.files;
  }
  function installRest(bytes) {
    if (rest.installed) return;
    if (bytes.length !== rest.bytes) throw new Error(`rest.data has ${bytes.length} bytes, not ${rest.bytes}`);
    restFiles().forEach((entry, file) => {
      FS.mkdirTree(file.slice(0, file.lastIndexOf("/")));
      FS.writeFile(file, bytes.subarray(entry[1], entry[1] + entry[2]));
    });
    rest.installed = true;
  }
  function fetchRest() {
    if (rest.installed || rest.fetching) return;
    rest.fetching = true;
    const started = performance.now();
    fetch("rest.data")
      .then((response) => {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      })
      .then((buffer) => {
        restFiles();
        installRest(new Uint8Array(buffer));
        rest.milliseconds = performance.now() - started;
      })
      .catch((error) => {
        rest.fetching = false;
        console.warn("whirligo: cannot fetch rest.data (" + error + "); it is fetched when a file in it is read");
      });
  }
  // The engine's file search calls this for each path where it finds no file.
  Module.whirligoWaitForFile = (file) => {
    if (rest.installed || rest.failed || !restFiles().has(file)) return;
    rest.waits++;
    const started = performance.now();
    try {
      const request = new XMLHttpRequest();
      request.open("GET", "rest.data", false);
      request.overrideMimeType("text/plain; charset=x-user-defined");
      request.send();
      if (request.status !== 200) throw new Error("HTTP " + request.status);
      const text = request.responseText;
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
      installRest(bytes);
      rest.milliseconds = performance.now() - started;
    } catch (error) {
      // Said once; the files of rest.data then read as missing, with the engine's own fall-backs.
      rest.failed = true;
      console.error("whirligo: cannot fetch rest.data: " + error);
    }
  };

  // --- start and frames ----------------------------------------------------------------------
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    const [w, h] = frameSize();
    const c = canvas();
    c.width = w;
    c.height = h;
    letterbox();
    if (params.get("time")) ENV.WHIRLIGO_TIME_URL = params.get("time");
    if (params.get("clock")) ENV.WHIRLIGO_WEB_CLOCK = params.get("clock");
    if (params.get("seed")) ENV.WHIRLIGO_WEB_SEED = params.get("seed");
    if (params.get("network")) ENV.WHIRLIGO_WEB_NETWORK = params.get("network");
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("whirligo-data");
    FS.syncfs(true, (error) => {
      if (error) console.warn("whirligo: cannot read the saves from IndexedDB: " + error);
      watchWrites();
      removeRunDependency("whirligo-data");
    });
  });

  Module.whirligoReady = (shell) => {
    if (!Module._whirligo_web_start(shell)) {
      console.error("whirligo: the game could not start");
      return;
    }
    flush();
    watchPointer();
    window.addEventListener("resize", letterbox);
    let visible = document.visibilityState !== "hidden";
    const lifecycle = (nowVisible) => {
      if (nowVisible === visible) return;
      visible = nowVisible;
      Module._whirligo_web_lifecycle(shell, nowVisible ? 1 : 0);
      flush();
    };
    if (!params.get("network")) Module._whirligo_web_network(shell, navigator.onLine ? 1 : 0);
    window.addEventListener("online", () => Module._whirligo_web_network(shell, 1));
    window.addEventListener("offline", () => Module._whirligo_web_network(shell, 0));
    document.addEventListener("visibilitychange", () => lifecycle(document.visibilityState !== "hidden"));
    window.addEventListener("pagehide", () => lifecycle(false));
    window.addEventListener("pageshow", () => lifecycle(document.visibilityState !== "hidden"));
    const frameTimes = (Module.whirligoFrames = { count: 0, busy: 0, last: 0, intervals: [] });
    // whirligoStopAt, when set, holds the game before that frame: tests step frames with it.
    const tick = (now) => {
      requestAnimationFrame(tick);
      if (Module.whirligoStopAt !== undefined && frameTimes.count >= Module.whirligoStopAt) return;
      const started = performance.now();
      Module._whirligo_web_frame(shell);
      flush();
      frameTimes.busy += performance.now() - started;
      if (frameTimes.last) frameTimes.intervals.push(now - frameTimes.last);
      if (frameTimes.intervals.length > 600) frameTimes.intervals.shift();
      frameTimes.last = now;
      if (frameTimes.count++ === 0) fetchRest();
    };
    requestAnimationFrame(tick);
    Module.whirligoStarted = true;
  };
})();
