// Storage (linked with --js-library): a file of the app's (its settings), kept whole in the
// page's localStorage under the key the app names. A browser that refuses storage (private mode, quota) is said once on the
// console; the app carries on with what it has in memory.
'use strict';

mergeInto(LibraryManager.library, {
  $vlStorage: {
    warned: false,
  },

  // The settings file as last stored, or 0 when there is none.
  vl_js_load__deps: ['$vlStorage', '$stringToNewUTF8'],
  vl_js_load: function(key) {
    let text = null;
    try {
      text = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      console.warn('settings: the browser refuses storage (' + e.name + '); starting from the defaults');
      vlStorage.warned = true;
    }
    return text ? stringToNewUTF8(text) : 0;
  },
  // The settings the app could not read, set aside under a key of their own (as a file beside
  // data.txt on a disk); the console says where. Returns 0 when the browser refused it.
  vl_js_keep_unreadable__deps: ['$vlStorage'],
  vl_js_keep_unreadable: function(storageKey, text) {
    const key = UTF8ToString(storageKey) + '.unreadable';
    try {
      window.localStorage.setItem(key, UTF8ToString(text));
      console.warn("settings: the unreadable settings are kept in this browser's storage as " + key);
      return 1;
    } catch (e) {
      console.warn(
          'settings: the unreadable settings could not be kept (' + e.name + '); they are lost with this visit');
      return 0;
    }
  },
  // Stores the settings file; returns 0 when the browser refused it.
  vl_js_save__deps: ['$vlStorage'],
  vl_js_save: function(key, text) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
      return 1;
    } catch (e) {
      if (!vlStorage.warned)
        console.warn('settings: the browser refuses storage (' + e.name + '); kept for this visit only');
      vlStorage.warned = true;
      return 0;
    }
  },
});
