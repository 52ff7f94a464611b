// The alert and the overlay (linked with --js-library): the app's alert as a dialog of the
// page, the web overlay as an iframe over its rectangle, addresses handed to the browser (a
// new tab, the phone's dialler) and the vibration.
'use strict';

mergeInto(LibraryManager.library, {
  $vlDialogs: '=null',
  $vlDialogs__deps: ['$vlMakeDialogs'],
  $vlDialogs__postset: 'vlDialogs = vlMakeDialogs();',
  $vlMakeDialogs__deps: ['$vlPage'],
  $vlMakeDialogs: function() {
    let overlay = null;
    let overlayTimer = 0;
    let alertBox = null;

    // A new tab that cannot reach back into the app. (Opened with 'noopener', window.open
    // returns null whether or not the tab opened, so the link is cut afterwards instead.)
    function openTab(url) {
      const tab = window.open(url, '_blank');
      if (!tab) return false;
      try {
        tab.opener = null;
      } catch (e) {
        // already gone
      }
      return true;
    }
    function openInstead(url, why) {
      const opened = openTab(url);
      console.warn(
          'web overlay: ' + url + ' ' + why + '; ' +
          (opened ? 'opened in a new tab' : 'the browser refused a new tab for it'));
    }

    return {
      showAlert(title, message, buttons) {
        alertBox = document.createElement('div');
        alertBox.setAttribute('role', 'alertdialog');
        alertBox.style.cssText = 'position:fixed;inset:0;display:flex;align-items:center;justify-content:center;' +
            'background:rgba(0,0,0,.4);z-index:20;font:16px "Liberation Sans",sans-serif';
        const panel = document.createElement('div');
        panel.style.cssText =
            'background:#fff;color:#000;border-radius:12px;padding:16px;max-width:80%;text-align:center';
        const t = document.createElement('h2');
        t.textContent = title;
        t.style.cssText = 'font-size:18px;margin:0 0 8px';
        const p = document.createElement('p');
        p.textContent = message;
        panel.append(t, p);
        buttons.forEach((label, i) => {
          const b = document.createElement('button');
          b.textContent = label;
          // In the app's own face and colours, not each engine's default button.
          b.style.cssText = 'margin:4px;padding:8px 16px;font:inherit;color:#fff;background:#1c6d8c;border:0;' +
              'border-radius:8px;-webkit-appearance:none;appearance:none';
          b.addEventListener('click', () => {
            alertBox.remove();
            alertBox = null;
            _vl_alert_closed(i + 1);
          });
          panel.appendChild(b);
        });
        alertBox.appendChild(panel);
        document.body.appendChild(alertBox);
      },
      // The overlay's rectangle comes in canvas pixels. A page that will not show in the frame is
      // opened in a new tab instead, with a console line, where that can be told: a page of the
      // app's own origin that refuses to be framed loads as an error page we may not read (its
      // document null); a page that has not loaded 10 s after it was asked for (no answer, or no
      // network). A page of another origin that refuses to be framed cannot be told from one that
      // shows: both are documents we may not read, and their headers are not ours to see; its frame
      // stays empty until the app's close button takes it away.
      //
      // The frame is sandboxed: its page runs, fills in forms and opens windows of its own (a
      // booking page's payment), but cannot navigate the app's window away. A page of the app's
      // own origin other than the maker's web site (a feed, the app itself) is never shown: in the
      // frame it would be the app, able to reach into it. Its frame stays empty, with a console
      // line, until the app's close button takes it away.
      showOverlay(url, x, y, w, h, website) {
        const box = vlPage.cssBox(x, y, w, h);
        let origin = null;
        let websiteOrigin = null;
        try {
          origin = new URL(url, location.href).origin;
        } catch (e) {
          // no URL
        }
        try {
          websiteOrigin = new URL(website).origin;
        } catch (e) {
          // none
        }
        const ownOrigin = origin === location.origin && origin !== websiteOrigin;
        if (ownOrigin && (!overlay || overlay.dataset.asked !== url)) {
          console.warn('web overlay: ' + url + ' is an address of the app itself; not shown');
        }
        const asked = url;
        if (ownOrigin) url = 'about:blank';
        if (!overlay) {
          overlay = document.createElement('iframe');
          overlay.setAttribute(
              'sandbox', 'allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox allow-same-origin');
          overlay.title = 'Web page';  // what a screen reader calls the frame
          overlay.style.cssText = 'position:fixed;border:0;background:#fff;z-index:10';
          overlay.addEventListener('load', () => {
            clearTimeout(overlayTimer);
            const shown = overlay.dataset.url;
            let sameOrigin = false;
            try {
              sameOrigin = new URL(shown, location.href).origin === location.origin;
            } catch (e) {
              // no URL
            }
            let readable = false;
            try {
              readable = overlay.contentDocument !== null;
            } catch (e) {
              // not ours to read
            }
            if (sameOrigin && !readable) openInstead(shown, 'refused to be framed');
          });
        }
        overlay.dataset.asked = asked;
        if (overlay.dataset.url !== url) {
          overlay.dataset.url = url;
          overlay.src = url;
          clearTimeout(overlayTimer);
          if (url !== 'about:blank') {
            overlayTimer = setTimeout(() => openInstead(url, 'did not load in the frame within 10 s'), 10000);
          }
        }
        // Put in the page once its address is set: an empty frame would load about:blank first.
        if (!overlay.isConnected) document.body.appendChild(overlay);
        overlay.style.left = box.left + 'px';
        overlay.style.top = box.top + 'px';
        overlay.style.width = box.width + 'px';
        overlay.style.height = box.height + 'px';
      },
      hideOverlay() {
        clearTimeout(overlayTimer);
        if (overlay) {
          overlay.remove();
          overlay = null;
        }
      },
      // A telephone address goes to the phone's dialler through a hidden frame of the page's
      // own, never through the app's page itself: an engine with nothing to hand the address to
      // takes the page that follows it away (WebKit went to about:blank, and the app was gone).
      // The browser does not say whether anything took it, so it counts as handed on. A page or
      // a map goes to a new tab, refused when the browser gives no window (a pop-up blocker).
      openUrl(url) {
        if (url.startsWith('tel:')) {
          let dial = document.getElementById('vl-dial');
          if (!dial) {
            dial = document.createElement('iframe');
            dial.id = 'vl-dial';
            dial.title = 'Dialler';
            dial.setAttribute('aria-hidden', 'true');
            dial.tabIndex = -1;
            dial.style.display = 'none';
            document.body.appendChild(dial);
          }
          dial.src = url;  // set afresh on every call, so the same number can be called again
          return 1;
        }
        return openTab(url) ? 1 : 0;
      },
      vibrate() {
        if (navigator.vibrate) navigator.vibrate(50);
      },
    };
  },

  // The alert's buttons come as a JSON array of their labels; the one pressed goes back to
  // vl_alert_closed (from 1).
  vl_js_show_alert__deps: ['$vlDialogs'],
  vl_js_show_alert: function(title, message, buttonsJson) {
    vlDialogs.showAlert(UTF8ToString(title), UTF8ToString(message), JSON.parse(UTF8ToString(buttonsJson)));
  },
  vl_js_show_overlay__deps: ['$vlDialogs'],
  vl_js_show_overlay: function(
      url, x, y, w, h, website) { vlDialogs.showOverlay(UTF8ToString(url), x, y, w, h, UTF8ToString(website)); },
  vl_js_hide_overlay__deps: ['$vlDialogs'],
  vl_js_hide_overlay: function() { vlDialogs.hideOverlay(); },
  vl_js_open_url__deps: ['$vlDialogs'],
  vl_js_open_url: function(url) { return vlDialogs.openUrl(UTF8ToString(url)); },
  vl_js_vibrate__deps: ['$vlDialogs'],
  vl_js_vibrate: function() { vlDialogs.vibrate(); },
});
