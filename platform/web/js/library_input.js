// Input and history (linked with --js-library): Pointer Events on the canvas as the app's
// touches, the keyboard under the platform's key names, Escape and the history's back step as
// "back", the page hidden and shown again as the app's suspend and resume, and the request to
// turn a phone held upright.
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
      const r = canvas.getBoundingClientRect();
      const sx = canvas.width / r.width, sy = canvas.height / r.height;
      _vl_pointer(e.pointerId, phase, (e.clientX - r.left) * sx, (e.clientY - r.top) * sy);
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
    history.pushState({ vertaline: true }, '');
    window.addEventListener('popstate', (e) => {
      if (back(e)) history.pushState({ vertaline: true }, '');
      else history.back();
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

    // Landscape: held upright, the phone is asked to be turned.
    const turn = document.createElement('div');
    turn.textContent = 'Please turn your phone to landscape.';
    turn.style.cssText = 'position:fixed;inset:0;display:none;align-items:center;justify-content:center;' +
        'background:#000;color:#fff;font:20px sans-serif;z-index:30;text-align:center;padding:2em';
    document.body.appendChild(turn);
    function orientation() {
      const coarse = window.matchMedia('(pointer: coarse)').matches;
      turn.style.display = coarse && window.innerHeight > window.innerWidth ? 'flex' : 'none';
    }
    window.addEventListener('resize', orientation);
    orientation();

    return { pointerToApp };
  },
});
