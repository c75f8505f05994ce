// Waits until a window manager frames the windows of the X server named by DISPLAY: shows a small
// window of its own and waits for the window manager to put it into a frame (the window is then
// reparented away from the root window), then removes it. Used by withWindowManager.sh, so that a
// test starts once the window manager it started has taken the screen, however long that takes
// on a busy machine.
// Exit 0 once a frame came; 1 when the server cannot be reached or nothing framed the window
// within the guard time (seconds, first argument, default 120), which only keeps a set-up without
// a working window manager from waiting for ever.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char** argv)
{
    const int guardSeconds = argc > 1 ? std::atoi(argv[1]) : 120;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "windowManagerReady: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 8, 8, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, events);
    xcb_map_window(c, window);
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    bool framed = false;
    while (!framed && xcb_connection_has_error(c) == 0) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_REPARENT_NOTIFY &&
                reinterpret_cast<xcb_reparent_notify_event_t*>(e)->parent != screen->root)
                framed = true;
            std::free(e);
        }
        if (framed)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    xcb_disconnect(c);
    if (!framed)
        std::fprintf(stderr, "windowManagerReady: no window manager framed a window in %d s\n", guardSeconds);
    return framed ? 0 : 1;
}
