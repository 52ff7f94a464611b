// The browser view on WebKitGTK, built as a module of its own (vertaline-webview.so) that the
// app loads when it first shows a web overlay: WebKit and GTK are some hundred libraries, and
// linking them into the program would cost every start-up their loading.
//
// The view is a WebKit web view in a GTK popup window that is made a child window of the app's
// X11 window (see platform/sdl/browser_view.h for what it does and refuses).

#include "platform/sdl/browser_view.h"
#include "webview/navigation_rule.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>

namespace vl {

namespace {

class WebKitBrowserView final : public BrowserView {
public:
    WebKitBrowserView(GdkWindow* parent, const BrowserViewContext& context)
        : m_console(*context.console), m_printable(context.printable) {
        m_popup = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_title(GTK_WINDOW(m_popup), (std::string(context.appName) + " web overlay").c_str());
        gtk_window_set_decorated(GTK_WINDOW(m_popup), FALSE);
        // An ephemeral context: cookies, cache and site data live in memory for this run only;
        // nothing a page sets is written to the user's disk.
        m_context = webkit_web_context_new_ephemeral();
        m_withoutGpu = context.withoutGpu;
        makeView();
        g_signal_connect(m_popup, "key-press-event", G_CALLBACK(&WebKitBrowserView::keyEvent), this);
        g_signal_connect(m_popup, "key-release-event", G_CALLBACK(&WebKitBrowserView::keyEvent), this);
        // Realised, the popup has its own X window, which then becomes a child of the app's
        // window: from here on its position is relative to the app's window.
        gtk_widget_realize(m_popup);
        GdkWindow* own = gtk_widget_get_window(m_popup);
        gdk_window_reparent(own, parent, 0, 0);
        g_object_unref(parent);
    }

    ~WebKitBrowserView() override {
        gtk_widget_destroy(m_popup);
        g_object_unref(m_context);
        // Let GTK finish the destruction (and tell the web process) before the window goes.
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {}
    }

    void show(const std::string& url, const WindowRect& rect) override {
        if (!m_shown || !(rect == m_rect)) {
            gtk_window_resize(GTK_WINDOW(m_popup), std::max(1, rect.w), std::max(1, rect.h));
            gtk_widget_set_size_request(GTK_WIDGET(m_view), std::max(1, rect.w), std::max(1, rect.h));
            gdk_window_move_resize(gtk_widget_get_window(m_popup), rect.x, rect.y, std::max(1, rect.w),
                                   std::max(1, rect.h));
            m_rect = rect;
        }
        if (url != m_url) {
            m_url = url;
            webkit_web_view_load_uri(m_view, url.c_str());
        }
        if (!m_shown) {
            gtk_widget_show_all(m_popup);
            // Showing a toplevel may place it again: keep it where the overlay is.
            gdk_window_move_resize(gtk_widget_get_window(m_popup), rect.x, rect.y, std::max(1, rect.w),
                                   std::max(1, rect.h));
            m_shown = true;
        }
    }

    void hide() override {
        if (!m_shown) return;
        gtk_widget_hide(m_popup);
        webkit_web_view_stop_loading(m_view);
        webkit_web_view_load_uri(m_view, "about:blank");
        m_url.clear();
        m_shown = false;
    }

    void pump() override {
        // A view whose page's process ended shows nothing and takes no loads any more: a fresh
        // one takes its place, so the next page shows.
        if (m_processEnded) replaceView();
        // A bounded share: a page that keeps GTK busy cannot hold the app's frames up.
        for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    }

    bool shown() const override { return m_shown; }

private:
    // The web view in the popup, with the view's settings and the app's handlers.
    void makeView() {
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(m_context));
        WebKitSettings* settings = webkit_web_view_get_settings(m_view);
        // Without a GPU WebKit draws in software rather than trying OpenGL compositing.
        if (m_withoutGpu)
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        g_signal_connect(m_view, "decide-policy", G_CALLBACK(&WebKitBrowserView::decidePolicy), this);
        g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(&WebKitBrowserView::processEnded), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(&WebKitBrowserView::loadFailed), this);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(&WebKitBrowserView::loadChanged), this);
        gtk_container_add(GTK_CONTAINER(m_popup), GTK_WIDGET(m_view));
        if (m_rect.w > 0) gtk_widget_set_size_request(GTK_WIDGET(m_view), m_rect.w, m_rect.h);
    }

    void replaceView() {
        m_processEnded = false;
        gtk_container_remove(GTK_CONTAINER(m_popup), GTK_WIDGET(m_view));  // the popup held its one reference
        makeView();
        if (m_shown) gtk_widget_show_all(m_popup);
        // The page that ended is not loaded again while its overlay stays (it would end the
        // same way, over and over): the view stays empty until the overlay closes (hide) and
        // the next one asks for a page.
    }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
        auto* view = static_cast<WebKitBrowserView*>(self);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            // A response the view cannot show would become a download: none are made.
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
                view->m_console.log("web overlay: not downloading " +
                                    view->printable(webkit_uri_request_get_uri(request)));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string_view address = uri ? uri : "";
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // The overlay is one view: a link meant for a new window is not followed.
            view->m_console.log("web overlay: not opening a new window for " + view->printable(address));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // Frames and the page alike come here, and the decision does not say which: the frames'
        // rule here, the page's own once its load starts (loadChanged).
        if (!webview::navigationAllowed(address, /*topLevel=*/false)) {
            view->m_console.log("web overlay: not following " + view->printable(address));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    // The page's own load has started: its address is the one asked for. One the page may not
    // go to is stopped before anything of it shows; the page before it stays.
    static void loadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self) {
        if (event != WEBKIT_LOAD_STARTED) return;
        auto* view = static_cast<WebKitBrowserView*>(self);
        const char* uri = webkit_web_view_get_uri(webView);
        const std::string_view address = uri ? uri : "";
        // A view's first load can start before its address is known: that is no address to
        // refuse (what it goes to was asked for by the app, or decided in decidePolicy).
        if (address.empty() || webview::navigationAllowed(address, /*topLevel=*/true)) return;
        view->m_console.log("web overlay: not following " + view->printable(address));
        webkit_web_view_stop_loading(webView);
    }

    static gboolean keyEvent(GtkWidget*, GdkEventKey* key, gpointer self) {
        if (key->keyval != GDK_KEY_Escape) return FALSE;  // the page's
        auto* view = static_cast<WebKitBrowserView*>(self);
        const bool down = key->type == GDK_KEY_PRESS;
        if (down == view->m_escapeDown) return TRUE;  // a key repeat: the app takes none
        view->m_escapeDown = down;
        if (view->onBackKey) view->onBackKey(down ? "down" : "up");
        return TRUE;
    }

    static void processEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        auto* view = static_cast<WebKitBrowserView*>(self);
        // WebKit ends a page's process itself on some loads it refuses (a server's redirect to
        // a file on this machine ends it as a crash, before any policy decision is asked for).
        const std::string why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                                : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used too much memory"
                                                                                     : "WebKit ended it";
        view->m_console.log("web overlay: the process of the page " + view->printable(view->m_url) + " ended (" + why +
                            "); the next page opens in a new view");
        view->m_processEnded = true;
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
        // Stopping a load to go to another page is no failure worth a line.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
        if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return FALSE;
        auto* view = static_cast<WebKitBrowserView*>(self);
        view->m_console.log("web overlay: cannot load " + view->printable(uri ? uri : "") + ": " +
                            view->printable(error ? error->message : "?"));
        return FALSE;  // WebKit shows its own error page in the view
    }

    std::string printable(std::string_view text) const { return m_printable(text, 200); }

    Console& m_console;
    std::string (*m_printable)(std::string_view, std::size_t);
    WebKitWebContext* m_context = nullptr;
    GtkWidget* m_popup = nullptr;
    WebKitWebView* m_view = nullptr;
    std::string m_url;
    WindowRect m_rect;
    bool m_withoutGpu = false;
    bool m_processEnded = false;  // the view is to be replaced (pump)
    bool m_shown = false;
    bool m_escapeDown = false;
};

}  // namespace

}  // namespace vl

extern "C" __attribute__((visibility("default"))) vl::BrowserView* vl_open_browser_view(
    const vl::BrowserViewContext* context, std::string* why) {
    using namespace vl;
    // GTK opens its own connection to the same X display as the app's window.
    static const bool gtkReady = [context] {
        gdk_set_allowed_backends("x11");
        g_set_application_name((std::string(context->appName) + " web overlay").c_str());
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    if (!gtkReady) {
        *why = "GTK cannot open the display";
        return nullptr;
    }
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), context->x11Window);
    if (!parent) {
        *why = "GTK cannot find the app's window";
        return nullptr;
    }
    return new WebKitBrowserView(parent, *context);
}
