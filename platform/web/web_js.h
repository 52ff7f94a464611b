#pragma once
// Every JavaScript function the browser build's C++ calls (the page's and the Node runner's),
// in one place. Each is defined in one of the library files of platform/web/js/ (linked with
// --js-library), named after its concern:
//   library_page.js         the page's origin and settings
//   library_canvas.js       the canvas, the artwork's bitmaps, the indicator's canvas, the splash
//   library_dialogs.js      the alert, the web overlay, addresses handed on, vibration
//   library_storage.js      a file of the app's in localStorage
//   library_network.js      the page's downloads (fetch; the scripted runs' synchronous GET)
//   library_semantics.js    the elements for screen readers over the canvas
//   library_input.js        (nothing the C++ calls: it passes the page's input in)
//   library_http_result.js  a GET's result handed to the C++ (the page and the Node runner)
//   library_node_http.js    the Node runner's downloads (linked into the runner only)
// The other way, JavaScript calls the module's exports, the functions named vl_* marked
// EMSCRIPTEN_KEEPALIVE (browser_host.cpp, semantics.cpp, browser_http_client.cpp), as
// _vl_name(...); a string it passes lives in the module's memory for the call's length
// (vlPage.withString in library_page.js).
//
// Strings go both ways as UTF-8 with a terminating zero. A char* a function returns is from
// malloc (stringToNewUTF8) and the caller frees it; 0 means none.

extern "C" {

// ---- The page ----
char* vl_js_page_origin();
// An option given to createVertaline, or on loopback the page address's parameter; 0 if none.
char* vl_js_page_setting(const char* name);
// The app shows its first screen after the splash, whole (said once).
void vl_js_app_ready();
// One of the app's diagnostic lines, as information (console.info).
void vl_js_console_info(const char* line);

// ---- The address (library_input.js, with the history) ----
// The place the address names after its '#' ("T6", "clinics/KY"), at most 40 bytes; "" if none.
char* vl_js_page_link();
// The address names what the app shows now: its fragment replaced in the current entry.
void vl_js_show_link(const char* link);

// ---- The canvas (a transform a..f maps to canvas pixels) ----
int vl_js_canvas_width();
int vl_js_canvas_height();
void vl_js_begin_frame(int width, int height);
void vl_js_end_frame();
void vl_js_image(const char* asset, double a, double b, double c, double d, double e, double f, double alpha, double w,
                 double h);
void vl_js_rect(double a, double b, double c, double d, double e, double f, double alpha, double w, double h, int red,
                int green, int blue, int opacity);
void vl_js_text(const char* text, const char* font, double a, double b, double c, double d, double e, double f,
                double alpha, double size, double baseline, int red, int green, int blue, int opacity);
void vl_js_push_mask();
void vl_js_pop_mask(const char* asset, double a, double b, double c, double d, double e, double f, double x, double y,
                    double w, double h);
// The activity indicator's own canvas at x, y, width x height pixels of the main canvas.
void vl_js_begin_indicator(int x, int y, int width, int height);
void vl_js_end_indicator();
void vl_js_hide_indicator();
// Images asked for and neither loaded nor failed yet.
int vl_js_images_pending();
// The app's first frame is drawn: the page's splash picture goes once the frame is whole.
void vl_js_first_frame_drawn();
// How long the page has shown its own splash picture, in ms (0: it has not).
double vl_js_splash_shown_ms();

// ---- The alert, the overlay, addresses ----
void vl_js_show_alert(const char* title, const char* message, const char* buttonsJson);
// `website`: the maker's web site, the one page of the app's own origin the overlay may show.
void vl_js_show_overlay(const char* url, double x, double y, double w, double h, const char* website);
void vl_js_hide_overlay();
int vl_js_open_url(const char* url);
void vl_js_vibrate();

// ---- Storage: the text stored under `key`, and storing one (0: the browser refused) ----
char* vl_js_load(const char* key);
int vl_js_save(const char* key, const char* text);
// Keeps settings the app could not read under a storage key of their own (`key` with
// ".unreadable"); 0 when refused.
int vl_js_keep_unreadable(const char* key, const char* text);

// ---- Downloads ----
void vl_js_fetch_start(int id, const char* url, int totalMs, int maxBytes, int stallBytesPerSecond, int stallMs);
void vl_js_fetch_cancel(int id);
// The scripted runs' GET, carried out before it returns (a synchronous request, the body given
// up past maxBytes); its result is left for vl_js_take_http_result.
void vl_js_fetch_now(const char* url, int maxBytes);

// ---- A GET's result handed over (the page and the Node runner) ----
// The result the last GET carried out while the C++ waited left, packed into a block from
// malloc in the layout of http_result_block.h (which unpacks it and frees it).
unsigned char* vl_js_take_http_result();

// ---- The elements for screen readers ----
void vl_js_semantics_update(const char* json);
void vl_js_semantics_announce(const char* text);
void vl_js_semantics_alert(const char* text);

// ---- The Node runner only (library_node_http.js; not linked into the page) ----
// One GET in a child Node process under the app's transfer policy, carried out before it
// returns; its result is left for vl_js_take_http_result.
void vl_js_node_get(const char* url, int totalMs, int maxBytes, int maxRedirects, int stallBytesPerSecond, int stallMs);

}  // extern "C"
