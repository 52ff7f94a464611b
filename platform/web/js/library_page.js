// What every part of the page shares (linked with --js-library): the canvas the app draws
// into, whether the module runs yet, waking the app's frame loop, and the one way a string
// goes into the module.
//
// The boundary: C++ calls the JavaScript functions named vl_js_* that platform/web/web_js.h
// declares and these library files define; JavaScript calls the module's exports (vl_*, marked
// EMSCRIPTEN_KEEPALIVE) by their names with a leading underscore, passing strings through
// vlPage.withString. A string JavaScript hands back to C++ comes from stringToNewUTF8, and C++
// frees it.
'use strict';

mergeInto(LibraryManager.library, {
  $vlPage__deps: ['$stringToNewUTF8', 'free'],
  $vlPage__postset: 'vlPage.start();',
  $vlPage: {
    running: false,
    start: function() {
      // The app is told of what changed once it runs (images and resizes come earlier too).
      const before = Module.onRuntimeInitialized;
      Module.onRuntimeInitialized = () => {
        vlPage.running = true;
        if (before) before();
      };
    },
    canvas: function() { return Module.canvas || document.querySelector('canvas'); },
    // When an input event happened, on the page's clock (performance.now()): the app's clock is
    // brought to that moment before the event reaches it. An engine whose stamps are on another
    // clock (an old one gave milliseconds since 1970) gets the time of dispatch instead.
    inputAt: function(e) {
      const now = performance.now();
      const t = e && e.timeStamp;
      _vl_input_at(typeof t === 'number' && t > 0 && t <= now + 1 ? t : now);
    },
    // Something the page shows changed outside the display tree: the app draws again.
    wake: function() {
      if (vlPage.running) _vl_wake();
    },
    // Calls call(pointer) with text as a UTF-8 string in the module's memory for the call's
    // length; returns what it returns.
    withString: function(text, call) {
      const p = stringToNewUTF8(text);
      try {
        return call(p);
      } finally {
        _free(p);
      }
    },
    // A box in canvas pixels as CSS pixels of the (possibly turned) body: {left, top, width,
    // height}.
    cssBox: function(x, y, w, h) {
      const canvas = vlPage.canvas();
      const r = vlPage.view.box();
      const sx = r.width / canvas.width, sy = r.height / canvas.height;
      return { left: r.left + x * sx, top: r.top + y * sy, width: w * sx, height: h * sy };
    },

    // A phone held upright (a touch screen, the window taller than wide: its rotation lock
    // keeps the browser upright) shows the landscape app turned a quarter clockwise, filling
    // the screen: its top lies along the screen's right edge, so it reads upright once the
    // phone is turned a quarter anticlockwise (its top to the left). The page's body is
    // turned, so the canvas, the elements for screen readers, the overlay's frame, the alert
    // and the indicator turn with it; positions inside the body are in the landscape frame
    // (box), and a pointer's viewport point is taken back into it (toCanvas).
    view: {
      turned: false,
      cssWidth: 1,
      cssHeight: 1,
      // Lays the body and the canvas out for the window as it is now.
      layout: function() {
        const v = vlPage.view;
        const coarse = window.matchMedia('(pointer: coarse)').matches;
        v.turned = coarse && window.innerHeight > window.innerWidth;
        v.cssWidth = v.turned ? window.innerHeight : window.innerWidth;
        v.cssHeight = v.turned ? window.innerWidth : window.innerHeight;
        const body = document.body.style;
        body.transformOrigin = '0 0';
        body.transform = v.turned ? 'translate(' + window.innerWidth + 'px, 0) rotate(90deg)' : '';
        body.width = v.turned ? v.cssWidth + 'px' : '';
        body.height = v.turned ? v.cssHeight + 'px' : '';
      },
      // The canvas's box in the body's own frame, in CSS px.
      box: function() {
        const v = vlPage.view;
        if (!v.turned) return vlPage.canvas().getBoundingClientRect();
        return { left: 0, top: 0, width: v.cssWidth, height: v.cssHeight };
      },
      // A viewport point (clientX, clientY) in canvas pixels.
      toCanvas: function(clientX, clientY) {
        const v = vlPage.view, canvas = vlPage.canvas(), r = v.box();
        const x = v.turned ? clientY : clientX - r.left;
        const y = v.turned ? window.innerWidth - clientX : clientY - r.top;
        return [x * canvas.width / r.width, y * canvas.height / r.height];
      },
      // A point of the body's frame (CSS px) in the viewport.
      toViewport: function(x, y) {
        return vlPage.view.turned ? [window.innerWidth - y, x] : [x, y];
      },
    },
  },

  // The app's diagnostic lines are information, not warnings: console.warn is kept for what
  // went wrong (an image or font that did not load, storage refused, a refused overlay).
  vl_js_console_info: function(line) { console.info(UTF8ToString(line)); },

  // The app shows its first screen after the splash whole: the page that loads the app may
  // wait for that (createVertaline({appReady})) before it starts work of its own.
  vl_js_app_ready: function() {
    if (typeof Module.appReady == 'function') Module.appReady();
  },

  // The page's origin, for the feeds.
  vl_js_page_origin__deps: ['$stringToNewUTF8'],
  vl_js_page_origin: function() { return stringToNewUTF8(location.origin); },

  // A setting of the page: on a page served from loopback (the demo server, tests) the
  // parameter `name` of the page's address where it has one; else the option of that name given
  // to createVertaline by the page that loads the app. Loopback is the page's host read as an
  // address: 127.0.0.0/8, [::1], or exactly "localhost" (the browser's URL parser has already
  // made "127.1" or "0x7f.1" into 127.0.0.1; "127.0.0.1.nip.io" is a name, not an address). On a
  // published copy a link cannot set it: a crafted link could otherwise frame any site inside
  // the app as if it were the maker's. None: 0.
  vl_js_page_setting__deps: ['$stringToNewUTF8'],
  vl_js_page_setting: function(name) {
    const key = UTF8ToString(name);
    let text = typeof Module[key] == 'string' ? Module[key] : null;
    const host = location.hostname;
    const parts = host.split('.');
    const quad = parts.length == 4 &&
        parts.every((n) => n.length > 0 && n.length <= 3 && String(Number(n)) == n && Number(n) <= 255);
    const loopback = host == 'localhost' || host == '[::1]' || (quad && parts[0] == '127');
    const asked = loopback ? new URLSearchParams(location.search).get(key) : null;
    if (asked != null) text = asked;
    if (text == null) return 0;
    return stringToNewUTF8(text);
  },
});
