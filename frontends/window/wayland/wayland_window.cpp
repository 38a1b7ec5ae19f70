// The emulated screen in a native Wayland window: shared-memory buffers in
// the output's own device pixels (its integer scale, or the fractional one
// through a viewport where the compositor offers it), drawn by nearest
// sampling so that every picture pixel is a block of whole device pixels of
// one colour, the 4:3 picture letterboxed in black. Each present waits for
// the compositor's frame callback, as a present with vsync waits for the
// vertical blank; its presentation feedback, where offered, says when each
// frame reached the screen. Its decorations are the compositor's where it
// draws them (xdg-decoration), else libdecor's, drawn in the client.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <libdecor.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <fractional-scale-v1-client-protocol.h>
#include <presentation-time-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/window/scaler.h"
#include "frontends/window/wayland/wayland_keys.h"
#include "frontends/window/wayland/wayland_sizes.h"
#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/pace.h"
#include "machine/vga.h"

namespace {

struct Output {
  wl_output* output = nullptr;
  uint32_t name = 0;          // the registry's
  int scale = 1;
  int refresh_mHz = 0;        // of the current mode
  int width = 0, height = 0;  // the current mode, in device pixels
  bool entered = false;       // the window is on it
};

// One shared-memory buffer; busy from its commit until the compositor
// releases it.
struct Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;
  bool framed = false;  // its letterbox is drawn for its size
};

struct Wayland {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wp_presentation* presentation = nullptr;
  clockid_t presentationClock = CLOCK_MONOTONIC;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalManager = nullptr;
  zxdg_decoration_manager_v1* decorationManager = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;

  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  uint32_t decorationMode = 0;  // as the compositor last configured it
  // Decorations drawn in the client: libdecor's frame, in place of our own
  // xdg_surface and toplevel.
  libdecor* decor = nullptr;
  libdecor_frame* frame = nullptr;
  int floatingWidth = 0, floatingHeight = 0;  // the size to go back to from maximised
  int width = 0, height = 0;  // the window's size in the compositor's units, as configured
  int firstWidth = 0, firstHeight = 0;  // its size when the compositor leaves it to us
  bool configured = false;
  bool synced = false;        // a roundtrip's answer came
  int scale120 = 0;           // the fractional scale in 120ths, once told; 0: the integer scale
  int bufferScale = 1;        // set on the surface

  static constexpr int kBuffers = 3;
  Buffer buffers[kBuffers];
  Scaler scaler;
  bool waitingForFrame = false;  // the last commit's frame callback is due
  wl_callback* frameCallback = nullptr;

  int wakeFd = -1;

  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
  // Held-key repeat, which Wayland leaves to the client.
  int repeatRate = 25, repeatDelay_ms = 600;
  uint32_t repeatKey = 0;  // the key repeating (evdev code + 8), or 0
  uint16_t repeatCode = 0;
  int64_t nextRepeat_ns = 0;
};
Wayland& of(void* context) { return *static_cast<Wayland*>(context); }

bool failed(const std::string& why) {
  noteOpenFailure("no Wayland window", why.c_str());
  return false;
}

// The connection broke, or the compositor refused a request: the end of the
// program, or, while opening, of this front-end.
std::string connectionError(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) return "the Wayland compositor ended the connection with a protocol error";
  return "lost the connection to the Wayland compositor";
}
[[noreturn]] void lost(Wayland& w) { displayLost(connectionError(w.display).c_str()); for (;;) pause(); }

// --- Outputs and scale ---

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  Output& o = *static_cast<Output*>(data);
  o.width = width;
  o.height = height;
  o.refresh_mHz = refresh;
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone, outputScale, outputName,
                                         outputDescription};

// The outputs the window is on, or all of them before it is on any.
template <class F>
void forShownOutputs(const Wayland& w, F f) {
  const bool any = std::any_of(w.outputs.begin(), w.outputs.end(), [](auto& o) { return o->entered; });
  for (const auto& o : w.outputs)
    if (o->entered || !any) f(*o);
}

int integerScale(const Wayland& w) {
  int scale = 1;
  forShownOutputs(w, [&](const Output& o) { scale = std::max(scale, o.scale); });
  return scale;
}

int refresh_mHz(const Wayland& w) {
  int refresh = 0;
  forShownOutputs(w, [&](const Output& o) { refresh = std::max(refresh, o.refresh_mHz); });
  return refresh;
}

void surfaceEnter(void* data, wl_surface*, wl_output* output) {
  for (auto& o : of(data).outputs)
    if (o->output == output) o->entered = true;
}
void surfaceLeave(void* data, wl_surface*, wl_output* output) {
  for (auto& o : of(data).outputs)
    if (o->output == output) o->entered = false;
}
const wl_surface_listener kSurfaceListener{surfaceEnter, surfaceLeave};

void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) { of(data).scale120 = int(scale); }
const wp_fractional_scale_v1_listener kFractionalListener{preferredScale};

// --- The keyboard ---

void keymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  Wayland& w = of(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(w.xkb, static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return;
  }
  if (w.keyState) xkb_state_unref(w.keyState);
  if (w.keymap) xkb_keymap_unref(w.keymap);
  w.keymap = keymap;
  w.keyState = state;
  w.repeatKey = 0;
}
void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) { of(data).repeatKey = 0; }

unsigned heldModifiers(xkb_state* state) {
  auto active = [&](const char* name) { return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0; };
  unsigned m = 0;
  if (active(XKB_MOD_NAME_SHIFT)) m |= keys::kShift;
  if (active(XKB_MOD_NAME_CTRL)) m |= keys::kCtrl;
  if (active(XKB_MOD_NAME_ALT)) m |= keys::kAlt;
  return m;
}

void keyEvent(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
  Wayland& w = of(data);
  const uint32_t code = key + 8;  // evdev's codes, as XKB numbers them
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED) {
    if (code == w.repeatKey) w.repeatKey = 0;
    return;
  }
  if (!w.keyState) return;
  const XkbKeyResult r = biosKeyFromXkb(xkb_state_key_get_one_sym(w.keyState, code),
                                        xkb_state_key_get_utf32(w.keyState, code), heldModifiers(w.keyState));
  if (r.kind == XkbKeyResult::Pause) {
    keybuf::pause();
  } else if (r.kind == XkbKeyResult::Code) {
    keybuf::push(r.code);
    if (w.repeatRate > 0 && xkb_keymap_key_repeats(w.keymap, code)) {
      w.repeatKey = code;
      w.repeatCode = r.code;
      w.nextRepeat_ns = pace::wallNow_ns() + int64_t(w.repeatDelay_ms) * 1'000'000;
    }
  }
}
void modifiersEvent(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                    uint32_t group) {
  Wayland& w = of(data);
  if (w.keyState) xkb_state_update_mask(w.keyState, depressed, latched, locked, 0, 0, group);
}
void repeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  Wayland& w = of(data);
  w.repeatRate = std::max(rate, 0);
  w.repeatDelay_ms = std::max(delay, 0);
}
const wl_keyboard_listener kKeyboardListener{keymapEvent, keyboardEnter, keyboardLeave, keyEvent, modifiersEvent,
                                             repeatInfo};

// The pointer over the picture is hidden, as in the X11 window; over the
// decorations it is theirs.
void pointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
  if (surface == of(data).surface) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener{pointerEnter,      pointerLeave,    pointerMotion,       pointerButton,
                                           pointerAxis,       pointerFrame,    pointerAxisSource,   pointerAxisStop,
                                           pointerAxisDiscrete, pointerAxisValue120};

void seatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  Wayland& w = of(data);
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && !w.pointer) {
    w.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(w.pointer, &kPointerListener, &w);
  } else if (!pointer && w.pointer) {
    wl_pointer_destroy(w.pointer);
    w.pointer = nullptr;
  }
  const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (has && !w.keyboard) {
    w.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(w.keyboard, &kKeyboardListener, &w);
  } else if (!has && w.keyboard) {
    wl_keyboard_destroy(w.keyboard);
    w.keyboard = nullptr;
    w.repeatKey = 0;
  }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{seatCapabilities, seatName};

// --- The shell ---

void ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener{ping};

void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  of(data).configured = true;
}
const xdg_surface_listener kXdgSurfaceListener{surfaceConfigure};

void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  Wayland& w = of(data);
  // 0: the size is ours to choose.
  w.width = width > 0 ? width : w.firstWidth;
  w.height = height > 0 ? height : w.firstHeight;
}
// Closing counts as a key, and ends a Pause key's hold too.
void toplevelClose(void*, xdg_toplevel*) { keybuf::pushEnding(keys::kEscape); }
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{toplevelConfigure, toplevelClose, toplevelBounds, toplevelCapabilities};

void decorationConfigure(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) { of(data).decorationMode = mode; }
const zxdg_toplevel_decoration_v1_listener kDecorationListener{decorationConfigure};

// --- libdecor's frame ---

void decorError(libdecor*, libdecor_error, const char* message) {
  const std::string line = std::string("whirl: window decorations: ") + message + "\n";
  posix::writeWithin(STDERR_FILENO, line.data(), line.size(), 200);
}
libdecor_interface kDecorInterface{decorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

void frameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  Wayland& w = of(data);
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  libdecor_configuration_get_window_state(configuration, &state);
  int width = 0, height = 0;
  // No size: ours to choose, the one it had before it was maximised or tiled.
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) || width <= 0 || height <= 0) {
    width = w.floatingWidth;
    height = w.floatingHeight;
  }
  constexpr int kNotFloating = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                               LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                               LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
  if (!(state & kNotFloating)) w.floatingWidth = width, w.floatingHeight = height;
  libdecor_state* content = libdecor_state_new(width, height);
  libdecor_frame_commit(frame, content, configuration);
  libdecor_state_free(content);
  w.width = width;
  w.height = height;
  w.configured = true;
}
void frameClose(libdecor_frame*, void*) { keybuf::pushEnding(keys::kEscape); }
// The decorations are subsurfaces that change with their parent's commit.
void frameCommit(libdecor_frame*, void* data) { wl_surface_commit(of(data).surface); }
void frameDismissPopup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface kFrameInterface{frameConfigure, frameClose, frameCommit, frameDismissPopup, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// Why libdecor would draw nothing, or empty when one of its plugins loads
// (it would otherwise say so itself, in its own words, and go on undecorated).
std::string noDecorPlugin() {
  const char* given = host::settings().libdecorPluginDir;
  const std::string folder = host::given(given) ? given : WHIRL_LIBDECOR_PLUGINS;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "libdecor's plugin folder " + host::printable(folder) + " is not there (Debian's libdecor-0-plugin-1-cairo)";
  std::string why = "no plugin of libdecor's in " + host::printable(folder) + " (Debian's libdecor-0-plugin-1-cairo)";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 4 || name.compare(name.size() - 3, 3, ".so") != 0) continue;
    // Loaded as libdecor loads it, and kept: libdecor takes the same one.
    void* plugin = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin && dlsym(plugin, "libdecor_plugin_description")) {
      why.clear();
      break;
    }
    if (!plugin) why = std::string("libdecor's plugin does not load: ") + dlerror();
  }
  closedir(dir);
  return why;
}

void presentationClockId(void* data, wp_presentation*, uint32_t clock) { of(data).presentationClock = clockid_t(clock); }
const wp_presentation_listener kPresentationListener{presentationClockId};

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  Wayland& w = of(data);
  auto bind = [&](const wl_interface& type, uint32_t highest) {
    return wl_registry_bind(registry, name, &type, std::min(version, highest));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    w.compositorVersion = std::min(version, 4u);
    w.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    w.wmBase = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(w.wmBase, &kWmBaseListener, &w);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w.seat) {
    w.seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
    wl_seat_add_listener(w.seat, &kSeatListener, &w);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    auto o = std::make_unique<Output>();
    o->name = name;
    o->output = static_cast<wl_output*>(bind(wl_output_interface, 3));
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    w.outputs.push_back(std::move(o));
  } else if (std::strcmp(interface, wp_presentation_interface.name) == 0) {
    w.presentation = static_cast<wp_presentation*>(bind(wp_presentation_interface, 1));
    wp_presentation_add_listener(w.presentation, &kPresentationListener, &w);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    w.viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
    w.decorationManager = static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    w.fractionalManager =
        static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
  }
}
void registryRemove(void* data, wl_registry*, uint32_t name) {
  auto& outputs = of(data).outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    if (wl_output_get_version((*it)->output) >= 3) wl_output_release((*it)->output);
    else wl_output_destroy((*it)->output);
    outputs.erase(it);
    return;
  }
}
const wl_registry_listener kRegistryListener{registryGlobal, registryRemove};

// --- Waiting for events ---

// Reads and handles the compositor's events, waiting up to `timeout_ns`
// for them (until woken when negative); false when the connection is gone.
bool dispatch(Wayland& w, int64_t timeout_ns) {
  while (wl_display_prepare_read(w.display) != 0)
    if (wl_display_dispatch_pending(w.display) < 0) return false;
  if (wl_display_flush(w.display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(w.display);
    return false;
  }
  pollfd fds[2] = {{wl_display_get_fd(w.display), POLLIN, 0}, {w.wakeFd, POLLIN, 0}};
  const timespec timeout{time_t(timeout_ns / 1'000'000'000), long(timeout_ns % 1'000'000'000)};
  int n;
  do n = ppoll(fds, 2, timeout_ns < 0 ? nullptr : &timeout, nullptr);
  while (n < 0 && errno == EINTR);
  if (n > 0 && fds[0].revents) {
    if (wl_display_read_events(w.display) < 0) return false;
  } else {
    wl_display_cancel_read(w.display);
  }
  if (n > 0 && (fds[1].revents & POLLIN)) {
    uint64_t count;
    ssize_t ignored = read(w.wakeFd, &count, sizeof count);
    (void)ignored;
  }
  return wl_display_dispatch_pending(w.display) >= 0;
}

// Dispatches until `done` holds or the pace's clock reaches `end_ns`; false
// when the connection is gone.
template <class Done>
bool dispatchUntil(Wayland& w, Done done, int64_t end_ns) {
  while (!done()) {
    const int64_t left_ns = end_ns - pace::wallNow_ns();
    if (left_ns <= 0) return true;
    if (!dispatch(w, left_ns)) return false;
  }
  return true;
}

int64_t msFromNow(int ms) { return pace::wallNow_ns() + int64_t(ms) * 1'000'000; }

// While opening, how the wait for the compositor ended.
enum class Wait { Done, Broken, Silent, Key };

// Dispatches until `done` holds, for at most `bound_ms`; a key from the
// terminal in the wait ends it too, and is left for the program to end on
// (keys typed before it are the program's).
template <class Done>
Wait awaitCompositor(Wayland& w, Done done, int bound_ms) {
  const int64_t end_ns = msFromNow(bound_ms);
  const uint32_t keysBefore = keybuf::count.load(std::memory_order_acquire);
  for (;;) {
    if (done()) return Wait::Done;
    if (keybuf::count.load(std::memory_order_acquire) > keysBefore) return Wait::Key;
    const int64_t left_ns = end_ns - pace::wallNow_ns();
    if (left_ns <= 0) return Wait::Silent;
    // Short slices: the terminal's keys come through the key buffer.
    if (!dispatch(w, std::min<int64_t>(left_ns, 20'000'000))) return Wait::Broken;
  }
}

void syncDone(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener{syncDone};

// A compositor that accepted the connection but gives no answer (stopped,
// or not a compositor at all) is given this long.
constexpr int kAnswerBound_ms = 1000;

// A roundtrip within kAnswerBound_ms.
Wait roundtrip(Wayland& w, bool& synced) {
  synced = false;
  wl_callback_add_listener(wl_display_sync(w.display), &kSyncListener, &synced);
  return awaitCompositor(w, [&] { return synced; }, kAnswerBound_ms);
}

// --- Opening ---

// The window's first size, for the largest output it is on (or of all).
void chooseFirstSize(Wayland& w) {
  int width = 0, height = 0, scale = 1;
  forShownOutputs(w, [&](const Output& o) {
    if (o.width > width) width = o.width, height = o.height, scale = o.scale;
  });
  const int k = firstMultiple(width, height, scale);
  w.firstWidth = 320 * k;
  w.firstHeight = 240 * k;
}

bool openWayland(void* context, const char* title, int* frame_us) {
  Wayland& w = of(context);
  const host::Settings& env = host::settings();
  // Not there to try (or SDL's video driver chosen): the window on X11 says why.
  if (!host::given(env.waylandDisplay) || host::given(env.videoDriver)) return false;
  // libwayland's own complaint about a missing XDG_RUNTIME_DIR never reaches the user.
  if (env.waylandDisplay[0] != '/' && !host::given(env.xdgRuntimeDir))
    return failed("WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not");
  w.display = wl_display_connect(nullptr);
  if (!w.display) return failed("no compositor answers at WAYLAND_DISPLAY=" + host::printable(env.waylandDisplay));
  auto fail = [&](const std::string& why) {
    // The compositor takes away all that was made on the connection.
    wl_display_disconnect(w.display);
    w.display = nullptr;
    return failed(why);
  };
  w.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  w.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (w.wakeFd < 0 || !w.xkb) return fail("out of resources");
  w.registry = wl_display_get_registry(w.display);
  wl_registry_add_listener(w.registry, &kRegistryListener, &w);
  // The globals, then their first events (outputs' modes, the seat's keyboard).
  auto waitFailed = [&](Wait wait) {
    if (wait == Wait::Key) return fail("a key ended the wait for the compositor");
    if (wait == Wait::Broken) return fail(connectionError(w.display));
    // Said at once: the program goes on without the compositor, on X11 say.
    const std::string line = "whirl: the Wayland compositor at WAYLAND_DISPLAY=" +
                             host::printable(env.waylandDisplay) + " gave no answer within 1 s: going on without it\n";
    posix::writeWithin(STDERR_FILENO, line.data(), line.size(), 200);
    return fail("no answer from the compositor within 1 s");
  };
  for (int i = 0; i < 2; ++i)
    if (const Wait wait = roundtrip(w, w.synced); wait != Wait::Done) return waitFailed(wait);
  if (!w.compositor || !w.shm) return fail("the compositor offers no wl_compositor or wl_shm");
  if (!w.wmBase) return fail("the compositor offers no xdg-shell (xdg_wm_base), the desktop windows' protocol");

  w.surface = wl_compositor_create_surface(w.compositor);
  wl_surface_add_listener(w.surface, &kSurfaceListener, &w);
  if (w.viewporter && w.fractionalManager) {
    w.viewport = wp_viewporter_get_viewport(w.viewporter, w.surface);
    w.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(w.fractionalManager, w.surface);
    wp_fractional_scale_v1_add_listener(w.fractional, &kFractionalListener, &w);
  }
  // The desktop entry's name (whirl1, whirl1b), so that its icon and name follow.
  std::string appId = title;
  for (char& c : appId) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  chooseFirstSize(w);
  // Decorations drawn by the compositor where it offers to, else in the
  // client by libdecor; none at full screen, whose keys are all the program's.
  std::string undecorated;
  // libdecor, or why there is none.
  auto startDecor = [&] {
    undecorated = noDecorPlugin();
    if (undecorated.empty()) w.decor = libdecor_new(w.display, &kDecorInterface);
    if (undecorated.empty() && !w.decor) undecorated = "libdecor could not start";
    return w.decor != nullptr;
  };
  auto decorate = [&] {
    w.floatingWidth = w.firstWidth;
    w.floatingHeight = w.firstHeight;
    w.frame = libdecor_decorate(w.decor, w.surface, &kFrameInterface, &w);
    libdecor_frame_set_title(w.frame, title);
    libdecor_frame_set_app_id(w.frame, appId.c_str());
    libdecor_frame_map(w.frame);
  };
  auto configured = [&] {
    const Wait wait = awaitCompositor(w, [&] { return w.configured; }, 5000);
    return wait == Wait::Silent ? fail("the compositor did not configure the window")
                                : wait == Wait::Done || waitFailed(wait);
  };
  // Our own toplevel, undecorated unless the compositor decorates it.
  auto makeToplevel = [&] {
    w.xdgSurface = xdg_wm_base_get_xdg_surface(w.wmBase, w.surface);
    xdg_surface_add_listener(w.xdgSurface, &kXdgSurfaceListener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
    xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, &w);
    xdg_toplevel_set_title(w.toplevel, title);
    xdg_toplevel_set_app_id(w.toplevel, appId.c_str());
  };
  if (!env.fullScreen && !w.decorationManager && startDecor()) {
    decorate();
  } else {
    makeToplevel();
    if (env.fullScreen) {
      xdg_toplevel_set_fullscreen(w.toplevel, nullptr);
    } else if (w.decorationManager) {
      w.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(w.decorationManager, w.toplevel);
      zxdg_toplevel_decoration_v1_add_listener(w.decoration, &kDecorationListener, &w);
      zxdg_toplevel_decoration_v1_set_mode(w.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(w.surface);
  }
  if (!configured()) return false;
  // Offered, but left to the window (cage's way): libdecor's, on a new
  // toplevel, the surface not yet shown.
  const bool refused = w.decoration && w.decorationMode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
  if (refused && startDecor()) {
    zxdg_toplevel_decoration_v1_destroy(w.decoration);
    w.decoration = nullptr;
    xdg_toplevel_destroy(w.toplevel);
    w.toplevel = nullptr;
    xdg_surface_destroy(w.xdgSurface);
    w.xdgSurface = nullptr;
    w.configured = false;
    decorate();
    if (!configured()) return false;
  }

  const int refresh = refresh_mHz(w);
  *frame_us = refresh > 0 ? -int(1'000'000'000LL / refresh) : kFrameAtVblank;
  std::string detail = "Wayland window";
  detail += w.fractional ? ", fractional scale" : ", buffer scale " + std::to_string(integerScale(w));
  detail += w.presentation ? ", presentation feedback" : ", frame callbacks";
  if (w.decor) detail += ", libdecor's decorations";
  else if (w.decoration) detail += refused ? ", no decorations" : ", the compositor's decorations";
  if (!w.keyboard) detail += ", no keyboard (keys come from the terminal only)";
  noteDisplayDetail(detail.c_str());
  if (!undecorated.empty()) {
    const std::string line = "whirl: the window has no decorations: " + undecorated + "\n";
    posix::writeWithin(STDERR_FILENO, line.data(), line.size(), 200);
  }
  // No keyboard, and no input to give keys (a launcher's /dev/null): say how
  // it ends.
  if (!w.keyboard && posix::keysOnlyFromWindow()) {
    static const char kNoKeys[] = "whirl: the Wayland compositor gives no keyboard: close the window to end\n";
    posix::writeWithin(STDERR_FILENO, kNoKeys, sizeof kNoKeys - 1, 200);
  }
  return true;
}

// --- Presenting ---

void bufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener{bufferRelease};

void dropBuffer(Buffer& b) {
  if (b.buffer) wl_buffer_destroy(b.buffer);
  if (b.pixels) munmap(b.pixels, b.bytes);
  b = Buffer{};
}

bool makeBuffer(Wayland& w, Buffer& b, int width, int height) {
  dropBuffer(b);
  const size_t bytes = size_t(width) * size_t(height) * 4;
  const int fd = memfd_create("whirl-window", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, off_t(bytes)) != 0) {
    close(fd);
    return false;
  }
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, int32_t(bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b.pixels = static_cast<uint32_t*>(pixels);
  b.bytes = bytes;
  b.width = width;
  b.height = height;
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  return true;
}

// A free buffer of the size, made when none is; null when all are busy.
Buffer* freeBuffer(Wayland& w, int width, int height) {
  Buffer* spare = nullptr;
  for (Buffer& b : w.buffers) {
    if (b.busy) continue;
    if (b.buffer && b.width == width && b.height == height) return &b;
    if (!spare || !b.buffer) spare = &b;
  }
  if (spare && !makeBuffer(w, *spare, width, height)) return nullptr;
  return spare;
}

void frameDone(void* data, wl_callback* callback, uint32_t) {
  Wayland& w = of(data);
  wl_callback_destroy(callback);
  if (callback == w.frameCallback) {
    w.frameCallback = nullptr;
    w.waitingForFrame = false;
  }
}
const wl_callback_listener kFrameListener{frameDone};

// The presentation clock's time now on the pace's clock (steady_clock, which
// is CLOCK_MONOTONIC): the compositor's may be another (weston's is
// CLOCK_MONOTONIC_RAW).
int64_t onPaceClock(clockid_t clock, int64_t t_ns) {
  if (clock == CLOCK_MONOTONIC) return t_ns;
  timespec now;
  if (clock_gettime(clock, &now) != 0) return t_ns;
  return t_ns + (pace::wallNow_ns() - (int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
}

void feedbackSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
void feedbackPresented(void* data, struct wp_presentation_feedback* feedback, uint32_t sec_hi, uint32_t sec_lo,
                       uint32_t nsec, uint32_t refresh_ns, uint32_t, uint32_t, uint32_t) {
  Wayland& w = of(data);
  wp_presentation_feedback_destroy(feedback);
  const int64_t t_ns = int64_t((uint64_t(sec_hi) << 32 | sec_lo) * 1'000'000'000 + nsec);
  notePresented(onPaceClock(w.presentationClock, t_ns), int64_t(refresh_ns));
}
void feedbackDiscarded(void*, struct wp_presentation_feedback* feedback) { wp_presentation_feedback_destroy(feedback); }
const wp_presentation_feedback_listener kFeedbackListener{feedbackSyncOutput, feedbackPresented, feedbackDiscarded};

// Every pixel's X byte FFh: compositors ignore it, but weston's captures
// take it as alpha.
constexpr uint32_t kBlack = 0xFF000000;

void draw(Wayland& w, Buffer& b, const Frame& frame) {
  const PictureRect r = pictureRect(b.width, b.height);
  if (!b.framed) {  // the black around the picture, once for the buffer
    fillAround(b.pixels, b.width, b.width, b.height, r, kBlack);
    b.framed = true;
  }
  w.scaler.resize(r.width, r.height);
  w.scaler.setOpaque(true);
  w.scaler.scale(frame.indices, frame.rowColours, b.pixels + size_t(r.y) * size_t(b.width) + size_t(r.x), b.width);
}

void presentWayland(void* context, const Frame& frame) {
  Wayland& w = of(context);
  if (!dispatch(w, 0)) lost(w);
  // The buffer in device pixels: the fractional scale through the viewport,
  // else the outputs' integer scale.
  const bool fractional = w.viewport && w.scale120 > 0;
  const BufferSize size = bufferSizeFor(w.width, w.height, integerScale(w), fractional ? w.scale120 : 0);
  const int width = size.width, height = size.height, scale = size.bufferScale;
  Buffer* b = freeBuffer(w, width, height);
  if (!b) {  // all still the compositor's: a frame later, the last frame nearly as long as the end waits for it
    if (!dispatchUntil(w, [&] { return std::any_of(std::begin(w.buffers), std::end(w.buffers), [](const Buffer& x) { return !x.busy; }); }, msFromNow(frame.last ? kLastFrameWait_ms - 50 : 50)))
      lost(w);
    b = freeBuffer(w, width, height);
    if (!b) return;
  }
  draw(w, *b, frame);
  wl_surface_attach(w.surface, b->buffer, 0, 0);
  if (fractional) wp_viewport_set_destination(w.viewport, w.width, w.height);
  if (scale != w.bufferScale) wl_surface_set_buffer_scale(w.surface, scale);  // 1 through the viewport
  w.bufferScale = scale;
  if (w.compositorVersion >= 4) {
    wl_surface_damage_buffer(w.surface, 0, 0, width, height);
  } else {
    wl_surface_damage(w.surface, 0, 0, w.width, w.height);
  }
  // The time it reaches the screen, where the compositor tells.
  if (w.presentation) {
    struct wp_presentation_feedback* feedback = wp_presentation_feedback(w.presentation, w.surface);
    wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, &w);
  }
  if (w.frameCallback) wl_callback_destroy(w.frameCallback);
  w.frameCallback = wl_surface_frame(w.surface);
  wl_callback_add_listener(w.frameCallback, &kFrameListener, &w);
  wl_surface_commit(w.surface);
  b->busy = true;
  w.waitingForFrame = true;
  // Until the compositor asks for the next frame, as a present with vsync
  // waits: its own pace, whatever its refresh. A window it does not show
  // (hidden, say) gets no word, and goes on after a few frames' time.
  if (!dispatchUntil(w, [&] { return !w.waitingForFrame; }, msFromNow(100))) lost(w);
}

// --- Input ---

void pollWayland(void* context, int timeout_ms) {
  Wayland& w = of(context);
  if (w.repeatKey) {  // a held key repeats at the compositor's rate
    const int64_t now = pace::wallNow_ns();
    if (now >= w.nextRepeat_ns) {
      keybuf::push(w.repeatCode);
      w.nextRepeat_ns = now + 1'000'000'000 / std::max(w.repeatRate, 1);
    }
    const int until_ms = int((w.nextRepeat_ns - now + 999'999) / 1'000'000);
    if (timeout_ms < 0 || until_ms < timeout_ms) timeout_ms = std::max(until_ms, 0);
  }
  if (!dispatch(w, timeout_ms < 0 ? -1 : int64_t(timeout_ms) * 1'000'000)) lost(w);
}

// Ends a pollWayland wait from another thread.
void wakeWayland(void* context) {
  const uint64_t one = 1;
  ssize_t ignored = write(of(context).wakeFd, &one, sizeof one);
  (void)ignored;
}

// The window scales from the indices through the rows' colours.
bool waylandWantsPixels(void*) { return false; }

Wayland theWindow;

}  // namespace

// No close, as for the X11 window: the compositor takes the window away as
// the connection closes at the process's end.
extern const Frontend kWaylandFrontend{.name = "window",
                                       .context = &theWindow,
                                       .open = openWayland,
                                       .present = presentWayland,
                                       .pollInput = pollWayland,
                                       .wake = wakeWayland,
                                       .wantsPixels = waylandWantsPixels,
                                       .triedWhenUnnamed = true,
                                       .showsWarning = true,
                                       .showsLastState = true,
                                       .notForScreensaver = true};
