// Storage (linked with --js-library): the settings file, data.txt, kept whole in the page's
// localStorage. A browser that refuses storage (private mode, quota) is said once on the
// console; the app carries on with what it has in memory.
'use strict';

mergeInto(LibraryManager.library, {
  $vlStorage: {
    key: 'vertaline:data.txt',
    warned: false,
  },

  // The settings file as last stored, or 0 when there is none.
  vl_js_load__deps: ['$vlStorage', '$stringToNewUTF8'],
  vl_js_load: function() {
    let text = null;
    try {
      text = window.localStorage.getItem(vlStorage.key);
    } catch (e) {
      console.warn('settings: the browser refuses storage (' + e.name + '); starting from the defaults');
      vlStorage.warned = true;
    }
    return text ? stringToNewUTF8(text) : 0;
  },
  // Stores the settings file; returns 0 when the browser refused it.
  vl_js_save__deps: ['$vlStorage'],
  vl_js_save: function(text) {
    try {
      window.localStorage.setItem(vlStorage.key, UTF8ToString(text));
      return 1;
    } catch (e) {
      if (!vlStorage.warned)
        console.warn('settings: the browser refuses storage (' + e.name + '); kept for this visit only');
      vlStorage.warned = true;
      return 0;
    }
  },
});
