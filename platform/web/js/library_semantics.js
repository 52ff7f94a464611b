// The semantics layer (linked with --js-library; its C++ half is platform/web/semantics.cpp).
// It keeps one element per accessible object over the canvas, transparent but exposed to
// assistive technology: a screen reader lists them in reading order, its touch exploration
// finds each where the canvas draws it, and its click on one comes back to the app as a tap at
// the object's probe point. A finger or the mouse on an element is passed to the app exactly as
// on the canvas beneath. The page's focus follows the app's focus ring, and a live region says
// the app's announcements.
'use strict';

mergeInto(LibraryManager.library, {
  $vlSemantics: '=null',
  $vlSemantics__deps: ['$vlMakeSemantics'],
  $vlSemantics__postset: 'vlSemantics = vlMakeSemantics();',
  $vlMakeSemantics__deps: ['$vlPage', '$vlInput'],
  $vlMakeSemantics: function() {
    const canvas = vlPage.canvas();
    // Focusable by the page, not in its tab order: the app moves focus through its own controls.
    canvas.tabIndex = -1;
    canvas.style.outline = 'none';

    const layer = document.createElement('div');
    layer.id = 'vl-semantics';
    layer.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;z-index:5;opacity:0;touch-action:none;' +
        'user-select:none;-webkit-user-select:none;-webkit-touch-callout:none';
    canvas.after(layer);

    const live = document.createElement('div');
    live.id = 'vl-announcements';
    live.setAttribute('role', 'status');
    live.setAttribute('aria-live', 'polite');
    live.style.cssText =
        'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;opacity:0;pointer-events:none';
    canvas.after(live);

    const elements = new Map();  // object id -> element
    let focusId = 0;

    function make(role) {
      const el = document.createElement('div');
      el.dataset.role = role;
      el.style.cssText = 'position:absolute;margin:0;padding:0;overflow:hidden;white-space:nowrap;font-size:12px;' +
          'color:#000;background:transparent;outline:none';
      if (role === 'button' || role === 'listitem') el.tabIndex = -1;
      if (role === 'heading') el.setAttribute('aria-level', '1');
      if (role !== 'text') el.setAttribute('role', role);
      return el;
    }

    function name(el, role, text) {
      if (el.dataset.name === text) return;
      el.dataset.name = text;
      if (role === 'list' || role === 'dialog' || role === 'listitem') el.setAttribute('aria-label', text);
      if (role !== 'list' && role !== 'dialog') el.textContent = text;
    }

    // A list shows its role only while it holds a row: an empty list is not allowed in the page.
    function settleList(el) {
      const rows = Array.from(el.children).some((c) => c.dataset.role === 'listitem');
      if (rows) {
        el.setAttribute('role', 'list');
        el.setAttribute('aria-label', el.dataset.name);
      } else {
        el.removeAttribute('role');
        el.removeAttribute('aria-label');
      }
    }

    // state: {focus: id, items: [{id, role, name, parent, box: [x, y, w, h] in canvas pixels}]}
    function update(state) {
      const r = vlPage.view.box();  // in the (possibly turned) body's frame
      const sx = r.width / canvas.width, sy = r.height / canvas.height;
      layer.style.left = r.left + 'px';
      layer.style.top = r.top + 'px';
      const byId = new Map(state.items.map((item) => [item.id, item]));
      const placed = new Map();  // container element -> last child placed in it
      const kept = new Set();
      state.items.forEach((item) => {
        let el = elements.get(item.id);
        if (!el || el.dataset.role !== item.role) {
          if (el) el.remove();
          el = make(item.role);
          el.dataset.vlId = String(item.id);
          elements.set(item.id, el);
        }
        name(el, item.role, item.name);
        // Rows go in their list, anything in a dialog in the dialog; the rest at the top.
        let parent = byId.get(item.parent);
        if (parent && parent.role === 'list' && item.role !== 'listitem') {
          parent = byId.get(parent.parent);
        }
        const container = parent ? elements.get(parent.id) : layer;
        const origin = parent ? parent.box : [0, 0];
        el.style.left = ((item.box[0] - origin[0]) * sx) + 'px';
        el.style.top = ((item.box[1] - origin[1]) * sy) + 'px';
        el.style.width = (item.box[2] * sx) + 'px';
        el.style.height = (item.box[3] * sy) + 'px';
        // Moved only when out of place: moving the focused element would take its focus.
        const before = placed.get(container) || null;
        const want = before ? before.nextSibling : container.firstChild;
        if (el.parentNode !== container || want !== el) container.insertBefore(el, want);
        placed.set(container, el);
        kept.add(item.id);
      });
      elements.forEach((el, id) => {
        if (!kept.has(id)) {
          el.remove();
          elements.delete(id);
        }
      });
      // What is left in a container after its placed children belongs to nothing now.
      placed.forEach((last, container) => {
        while (last.nextSibling) last.nextSibling.remove();
      });
      if (!placed.has(layer)) layer.replaceChildren();
      elements.forEach((el) => {
        if (el.dataset.role === 'list') settleList(el);
      });

      // The page's focus follows the app's, unless it is somewhere of its own (the alert).
      focusId = state.focus;
      const active = document.activeElement;
      const ours = !active || active === document.body || active === canvas || layer.contains(active);
      const target = elements.get(focusId);
      if (ours && target && active !== target) target.focus({ preventScroll: true });
      else if (ours && !target && layer.contains(active)) canvas.focus({ preventScroll: true });
    }

    // A finger or the mouse on an element is the app's finger, as on the canvas.
    let pointerForwarded = false;
    function pointer(phase) {
      return (e) => {
        e.preventDefault();
        if (!vlPage.running) return;
        if (phase === 0) {
          pointerForwarded = true;
          layer.setPointerCapture(e.pointerId);
        }
        vlPage.inputAt(e);
        vlInput.pointerToApp(e, phase);
      };
    }
    layer.addEventListener('pointerdown', pointer(0));
    layer.addEventListener('pointermove', pointer(1));
    layer.addEventListener('pointerup', pointer(2));
    layer.addEventListener('pointercancel', pointer(3));
    layer.addEventListener('contextmenu', (e) => e.preventDefault());
    // A click that no pointer made on the layer is assistive technology activating an element.
    layer.addEventListener('click', (e) => {
      e.preventDefault();
      if (pointerForwarded) {
        pointerForwarded = false;
        return;
      }
      const el = e.target.closest && e.target.closest('[data-vl-id]');
      if (!el || !vlPage.running) return;
      vlPage.inputAt(e);
      _vl_semantics_activate(Number(el.dataset.vlId));
    });

    function announce(text) {
      const line = document.createElement('div');
      line.textContent = text;
      live.appendChild(line);
      while (live.childElementCount > 3) live.firstElementChild.remove();
    }

    return {
      update,
      announce,
      // The page's alert is up (library_dialogs.js made it): named by its title and message,
      // announced, and its first button takes the focus so the keyboard can answer it.
      alertShown(text) {
        announce(text);
        const box = document.querySelector('[role=alertdialog]');
        if (!box) return;
        box.setAttribute('aria-modal', 'true');
        const title = box.querySelector('h2'), message = box.querySelector('p');
        if (title) {
          title.id = 'vl-alert-title';
          box.setAttribute('aria-labelledby', title.id);
        }
        if (message) {
          message.id = 'vl-alert-message';
          box.setAttribute('aria-describedby', message.id);
        }
        const button = box.querySelector('button');
        if (button) button.focus({ preventScroll: true });
      },
    };
  },

  // state: {focus: id, items: [{id, role, name, parent, box: [x, y, w, h] in canvas pixels}]}
  vl_js_semantics_update__deps: ['$vlSemantics'],
  vl_js_semantics_update: function(json) { vlSemantics.update(JSON.parse(UTF8ToString(json))); },
  vl_js_semantics_announce__deps: ['$vlSemantics'],
  vl_js_semantics_announce: function(text) { vlSemantics.announce(UTF8ToString(text)); },
  vl_js_semantics_alert__deps: ['$vlSemantics'],
  vl_js_semantics_alert: function(text) { vlSemantics.alertShown(UTF8ToString(text)); },
});
