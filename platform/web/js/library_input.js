// Input and history (linked with --js-library): Pointer Events on the canvas as the app's
// touches, the keyboard under the platform's key names, Escape and the history's back step as
// "back", the page hidden and shown again as the app's suspend and resume, the hint to turn a
// phone held upright, and the address's fragment as a link into the app.
'use strict';

mergeInto(LibraryManager.library, {
  $vlInput: '=null',
  $vlInput__deps: ['$vlMakeInput'],
  $vlInput__postset: 'vlInput = vlMakeInput();',
  $vlMakeInput__deps: ['$vlPage'],
  $vlMakeInput: function() {
    const canvas = vlPage.canvas();

    // A pointer event as the app's touch, in canvas pixels; phase 0 down, 1 move, 2 up,
    // 3 cancel.
    function pointerToApp(e, phase) {
      const [x, y] = vlPage.view.toCanvas(e.clientX, e.clientY);
      _vl_pointer(e.pointerId, phase, x, y);
    }
    // A key to the app; returns whether a listener of the app took it.
    function key(name, phase) {
      return vlPage.withString(name, (n) => vlPage.withString(phase, (p) => _vl_key(n, p))) !== 0;
    }

    function pointer(phase) {
      return (e) => {
        e.preventDefault();
        // Before the module runs there is no app to take it: a touch then is dropped.
        if (!vlPage.running) return;
        if (phase === 0) canvas.setPointerCapture(e.pointerId);
        vlPage.inputAt(e);
        pointerToApp(e, phase);
      };
    }
    canvas.style.touchAction = 'none';
    canvas.style.userSelect = 'none';
    canvas.style.webkitUserSelect = 'none';
    canvas.addEventListener('pointerdown', pointer(0));
    canvas.addEventListener('pointermove', pointer(1));
    canvas.addEventListener('pointerup', pointer(2));
    canvas.addEventListener('pointercancel', pointer(3));
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());

    // Back: Escape, and the browser's back step over a history entry the app keeps for itself.
    // When no listener of the app takes it, the app is left as a browser would (one more step
    // back, past our own entry). Before the module runs, a back step is dropped and the app's
    // own entry is put back, so that a later back step still comes to the app.
    function back(e) {
      if (!vlPage.running) return true;
      vlPage.inputAt(e);
      const down = key('back', 'down');
      const up = key('back', 'up');
      return down || up;
    }
    // The address names what the app shows ("#T6", "#clinics/KY"): the app replaces the
    // fragment of the current entry (showLink), and its own entry is put back with that fragment
    // after a back step, so the step's change of fragment is not taken for a new link. A
    // fragment the app did not write is a link followed while it runs (a tap on one in a
    // message): its place opens.
    let shownHash = '';
    const withHash = (hash) => location.pathname + location.search + hash;
    function showLink(hash) {
      shownHash = hash;
      if (location.hash !== hash) history.replaceState(history.state, '', withHash(hash));
    }
    history.pushState({ appEntry: true }, '');
    let entries = history.length;
    window.addEventListener('popstate', (e) => {
      // Following a link to a new fragment adds an entry (and fires popstate too): no back step.
      if (history.length > entries) {
        entries = history.length;
        history.replaceState({ appEntry: true }, '');
        return;
      }
      if (back(e)) history.pushState({ appEntry: true }, '', withHash(shownHash || location.hash));
      else history.back();
      entries = history.length;
    });
    window.addEventListener('hashchange', () => {
      if (!vlPage.running || location.hash.length < 2 || location.hash === shownHash) return;
      vlPage.withString(location.hash.slice(1, 41), (p) => _vl_open_link(p));
    });
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        back(e);
      }
    });

    // The keyboard under the platform's names, for the app's focus logic; Escape is the back
    // above.
    const keyNames = {
      Tab: 'tab',
      Enter: 'return',
      ' ': 'space',
      ArrowUp: 'up',
      ArrowDown: 'down',
      ArrowLeft: 'left',
      ArrowRight: 'right'
    };
    function inAlert(node) { return node && node.closest && node.closest('[role=alertdialog]'); }
    function keyboard(phase) {
      return (e) => {
        if (e.ctrlKey || e.altKey || e.metaKey) return;
        let k = keyNames[e.key];
        // The alert's own buttons work as the page's; before the module runs a key is dropped.
        if (!k || inAlert(e.target) || !vlPage.running) return;
        // No page scroll, no browser focus move: the app decides.
        e.preventDefault();
        if (k === 'tab' && e.shiftKey) k = 'shift+tab';
        // A held key moves on as on the desktop; a held Enter or Space activates once.
        if (e.repeat && (k === 'return' || k === 'space')) return;
        vlPage.inputAt(e);
        key(k, phase);
      };
    }
    window.addEventListener('keydown', keyboard('down'));
    window.addEventListener('keyup', keyboard('up'));

    document.addEventListener('visibilitychange', () => {
      if (vlPage.running) _vl_lifecycle(document.hidden ? 0 : 1);
    });

    // Held upright, the app shows turned (vlPage.view), and a hint over it (upright, outside the
    // turned body) says so for a few seconds each time the phone comes upright. It takes no
    // touches and is not read out: the app's own elements are.
    const turn = document.createElement('div');
    turn.id = 'turn-hint';
    turn.textContent = 'Turn your phone to landscape.';
    turn.setAttribute('aria-hidden', 'true');
    turn.style.cssText = 'position:fixed;left:8%;right:8%;top:42%;display:none;pointer-events:none;' +
        'background:rgba(0,0,0,0.75);color:#fff;font:18px sans-serif;z-index:30;text-align:center;' +
        'padding:0.8em;border-radius:10px';
    document.documentElement.appendChild(turn);
    let hintTimer = 0, wasTurned = false;
    function orientation() {
      vlPage.view.layout();
      const turned = vlPage.view.turned;
      if (turned && !wasTurned) {
        turn.style.display = 'block';
        clearTimeout(hintTimer);
        hintTimer = setTimeout(() => {
          turn.style.display = 'none';
        }, 2500);
      } else if (!turned) {
        turn.style.display = 'none';
      }
      wasTurned = turned;
    }
    window.addEventListener('resize', orientation);
    orientation();

    return { pointerToApp, showLink };
  },

  // The place the page's address names after its '#' ("T6", "clinics/KY"), at most 40 bytes (no
  // place of the app has a longer name); an empty text without one.
  vl_js_page_link__deps: ['$stringToNewUTF8'],
  vl_js_page_link:
      function() { return stringToNewUTF8(location.hash.startsWith('#') ? location.hash.slice(1, 41) : ''); },
  // The address follows what the app shows, in the current history entry.
  vl_js_show_link__deps: ['$vlInput'],
  vl_js_show_link: function(link) { vlInput.showLink('#' + UTF8ToString(link)); },
});
