/*
 * wl_input: one virtual pointer and one virtual keyboard on a wlroots
 * compositor's seat, driven by commands on standard input, for the
 * end-to-end tests on a native Wayland desktop.
 *
 * A headless compositor's seat has no pointer and no keyboard until a client
 * makes them. Both devices live as long as this process does: a keyboard made
 * and destroyed around every key makes the focused window see the keyboard
 * leave and come back around each key, and toolkits drop keys that arrive
 * that way.
 *
 * Usage: wl_input [--extent WxH] [--layout LAYOUT]
 *   WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor.
 *   --extent   the output layout's size in logical pixels (see "extent").
 *   --layout   the keyboard's xkb layout (default: XKB_DEFAULT_LAYOUT, else
 *              "us"); rules "evdev", model "pc105".
 *
 * Commands, one a line; blank lines and lines starting with '#' are skipped.
 * Each is answered with one line on standard output, "ok" once the compositor
 * has taken the events (after a round trip), or "error: WHY".
 *   extent W H        the layout's size, which "move" needs
 *   move X Y          pointer to (X, Y) in layout (logical) coordinates
 *   down [BUTTON]     press a button: left (default), right, middle
 *   up [BUTTON]       release it
 *   click [BUTTON] [COUNT]   press and release COUNT times (default 1)
 *   wheel N           N wheel steps on the vertical axis, down if positive
 *   hwheel N          the same on the horizontal axis, right if positive
 *   key SPEC          press and release a key with modifiers
 *   keydown SPEC      press (modifiers first) and hold
 *   keyup SPEC        release what keydown pressed (key first)
 *   sleep MS          wait MS milliseconds
 *   quit              as the end of input, answered once the devices are gone
 * SPEC: modifiers and a keysym name joined by '+', e.g. "a", "Return",
 * "F1", "alt+s", "ctrl+shift+p". Modifiers: ctrl, shift, alt, super, altgr.
 * A keysym found only on a key's shifted level ("A", "exclam") is typed with
 * Shift. The keyboard sends the modifier state after every change, as the
 * compositor does not derive it from a virtual keyboard's keys.
 *
 * End of input releases whatever is still held, destroys both devices and
 * exits 0; a lost connection exits 1.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#define MAX_HELD 16

struct input {
  struct wl_display *display;
  struct wl_seat *seat;
  struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
  struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
  struct zwlr_virtual_pointer_v1 *pointer;
  struct zwp_virtual_keyboard_v1 *keyboard;
  struct xkb_context *xkb;
  struct xkb_keymap *keymap;
  struct xkb_state *state;
  uint32_t extent_w, extent_h;
  /* Evdev codes of the keys held down, in the order pressed. */
  uint32_t held[MAX_HELD];
  int held_count;
};

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)((uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000);
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
  struct input *in = data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !in->seat) {
    in->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    in->pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    in->keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}

static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_global_remove};

/* Hands the compositor the keymap the keys are looked up in, so that both
 * sides read the same key codes the same way. */
static bool send_keymap(struct input *in) {
  char *text = xkb_keymap_get_as_string(in->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text)
    return false;
  size_t size = strlen(text) + 1;
  int fd = memfd_create("wl_input-keymap", MFD_CLOEXEC);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < size) {
    ssize_t n = write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      done += (size_t)n;
  }
  free(text);
  if (ok)
    zwp_virtual_keyboard_v1_keymap(in->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  if (fd >= 0)
    close(fd);
  return ok;
}

static bool roundtrip(struct input *in) {
  return wl_display_roundtrip(in->display) >= 0;
}

/* ---- keys ------------------------------------------------------------- */

struct key_choice {
  xkb_keycode_t code;
  xkb_level_index_t level;
};

struct key_choice_search {
  xkb_keysym_t sym;
  struct key_choice best;
  bool found;
};

static void consider_key(struct xkb_keymap *keymap, xkb_keycode_t code, void *data) {
  struct key_choice_search *s = data;
  xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
  for (xkb_level_index_t level = 0; level < levels; level++) {
    if (s->found && level >= s->best.level)
      return;
    const xkb_keysym_t *syms;
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
    if (n == 1 && syms[0] == s->sym) {
      s->best.code = code;
      s->best.level = level;
      s->found = true;
      return;
    }
  }
}

/* Finds the key that gives a keysym on the first layout, on its lowest level
 * and, among keys with that level, the first in the keymap. */
static bool find_key(struct input *in, xkb_keysym_t sym, struct key_choice *out) {
  struct key_choice_search s = {.sym = sym};
  xkb_keymap_key_for_each(in->keymap, consider_key, &s);
  if (s.found)
    *out = s.best;
  return s.found;
}

static xkb_keysym_t keysym_named(const char *name) {
  xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (sym == XKB_KEY_NoSymbol)
    sym = xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
  return sym;
}

static const char *modifier_keysym(const char *name) {
  static const struct {
    const char *name, *keysym;
  } table[] = {
      {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"},
      {"super", "Super_L"},  {"logo", "Super_L"},      {"altgr", "ISO_Level3_Shift"},
  };
  for (size_t i = 0; i < sizeof table / sizeof table[0]; i++)
    if (strcasecmp(name, table[i].name) == 0)
      return table[i].keysym;
  return NULL;
}

/* Sends the modifier state that the keys pressed so far give. */
static void send_modifiers(struct input *in) {
  zwp_virtual_keyboard_v1_modifiers(in->keyboard, xkb_state_serialize_mods(in->state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(in->state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(in->state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(in->state, XKB_STATE_LAYOUT_EFFECTIVE));
}

static bool is_held(struct input *in, uint32_t evdev) {
  for (int i = 0; i < in->held_count; i++)
    if (in->held[i] == evdev)
      return true;
  return false;
}

static bool press(struct input *in, xkb_keycode_t code, char *err, size_t errlen) {
  uint32_t evdev = code - 8;
  if (is_held(in, evdev)) {
    snprintf(err, errlen, "key code %u is held already", evdev);
    return false;
  }
  if (in->held_count == MAX_HELD) {
    snprintf(err, errlen, "more than %d keys held", MAX_HELD);
    return false;
  }
  in->held[in->held_count++] = evdev;
  zwp_virtual_keyboard_v1_key(in->keyboard, now_ms(), evdev, WL_KEYBOARD_KEY_STATE_PRESSED);
  if (xkb_state_update_key(in->state, code, XKB_KEY_DOWN) != 0)
    send_modifiers(in);
  return true;
}

static void release(struct input *in, xkb_keycode_t code) {
  uint32_t evdev = code - 8;
  int i;
  for (i = 0; i < in->held_count && in->held[i] != evdev; i++)
    ;
  if (i == in->held_count)
    return;
  memmove(&in->held[i], &in->held[i + 1], (size_t)(in->held_count - i - 1) * sizeof in->held[0]);
  in->held_count--;
  zwp_virtual_keyboard_v1_key(in->keyboard, now_ms(), evdev, WL_KEYBOARD_KEY_STATE_RELEASED);
  if (xkb_state_update_key(in->state, code, XKB_KEY_UP) != 0)
    send_modifiers(in);
}

/* The keys a SPEC names, modifiers first and the key last. */
struct chord {
  xkb_keycode_t codes[8];
  int count;
};

static bool add_code(struct chord *c, xkb_keycode_t code) {
  for (int i = 0; i < c->count; i++)
    if (c->codes[i] == code)
      return true;
  if (c->count == (int)(sizeof c->codes / sizeof c->codes[0]))
    return false;
  c->codes[c->count++] = code;
  return true;
}

static bool parse_chord(struct input *in, const char *spec, struct chord *c, char *err, size_t errlen) {
  char buf[256];
  c->count = 0;
  if (!spec || !*spec) {
    snprintf(err, errlen, "no key given");
    return false;
  }
  if (strlen(spec) >= sizeof buf) {
    snprintf(err, errlen, "key spec too long");
    return false;
  }
  strcpy(buf, spec);
  /* The key is after the last '+', unless the key is '+' itself ("ctrl++"
   * or "+"): then the plus sign's keysym name "plus" is the way. */
  char *key = strrchr(buf, '+');
  if (key) {
    *key++ = '\0';
  } else {
    key = buf;
  }
  if (!*key) {
    snprintf(err, errlen, "no key after the modifiers in \"%s\"", spec);
    return false;
  }
  if (key != buf) {
    char *save = NULL;
    for (char *mod = strtok_r(buf, "+", &save); mod; mod = strtok_r(NULL, "+", &save)) {
      const char *name = modifier_keysym(mod);
      struct key_choice k;
      if (!name) {
        snprintf(err, errlen, "unknown modifier \"%s\"", mod);
        return false;
      }
      if (!find_key(in, keysym_named(name), &k)) {
        snprintf(err, errlen, "the keymap has no key for %s", name);
        return false;
      }
      add_code(c, k.code);
    }
  }
  xkb_keysym_t sym = keysym_named(key);
  if (sym == XKB_KEY_NoSymbol) {
    snprintf(err, errlen, "unknown keysym \"%s\"", key);
    return false;
  }
  struct key_choice k;
  if (!find_key(in, sym, &k)) {
    snprintf(err, errlen, "the keymap has no key for \"%s\"", key);
    return false;
  }
  if (k.level > 0) {
    /* A shifted symbol: hold whatever the level needs, which on the
     * keymaps the tests use is Shift alone. */
    xkb_mod_mask_t masks[4];
    size_t n = xkb_keymap_key_get_mods_for_level(in->keymap, k.code, 0, k.level, masks, 4);
    xkb_mod_index_t shift = xkb_keymap_mod_get_index(in->keymap, XKB_MOD_NAME_SHIFT);
    bool ok = false;
    for (size_t i = 0; i < n && !ok; i++)
      ok = masks[i] == (1u << shift);
    struct key_choice s;
    if (!ok || !find_key(in, XKB_KEY_Shift_L, &s)) {
      snprintf(err, errlen, "\"%s\" needs modifiers other than Shift", key);
      return false;
    }
    add_code(c, s.code);
  }
  if (!add_code(c, k.code)) {
    snprintf(err, errlen, "too many keys in \"%s\"", spec);
    return false;
  }
  return true;
}

static bool chord_down(struct input *in, const struct chord *c, char *err, size_t errlen) {
  for (int i = 0; i < c->count; i++) {
    if (!press(in, c->codes[i], err, errlen)) {
      for (int j = i - 1; j >= 0; j--)
        release(in, c->codes[j]);
      return false;
    }
  }
  return true;
}

static void chord_up(struct input *in, const struct chord *c) {
  for (int i = c->count - 1; i >= 0; i--)
    release(in, c->codes[i]);
}

/* ---- pointer ------------------------------------------------------------ */

static bool parse_button(const char *name, uint32_t *button) {
  if (!name || strcmp(name, "left") == 0)
    *button = BTN_LEFT;
  else if (strcmp(name, "right") == 0)
    *button = BTN_RIGHT;
  else if (strcmp(name, "middle") == 0)
    *button = BTN_MIDDLE;
  else
    return false;
  return true;
}

static void button(struct input *in, uint32_t which, bool pressed) {
  zwlr_virtual_pointer_v1_button(in->pointer, now_ms(), which,
                                 pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(in->pointer);
}

static void wheel(struct input *in, uint32_t axis, int steps) {
  zwlr_virtual_pointer_v1_axis_source(in->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
  zwlr_virtual_pointer_v1_axis_discrete(in->pointer, now_ms(), axis, wl_fixed_from_int(15 * steps), steps);
  zwlr_virtual_pointer_v1_frame(in->pointer);
}

/* ---- commands ----------------------------------------------------------- */

static bool parse_int(const char *s, long min, long max, long *out) {
  if (!s || !*s)
    return false;
  char *end;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (errno || *end || v < min || v > max)
    return false;
  *out = v;
  return true;
}

static bool parse_size(const char *s, uint32_t *w, uint32_t *h) {
  char buf[64];
  if (!s || strlen(s) >= sizeof buf)
    return false;
  strcpy(buf, s);
  char *x = strchr(buf, 'x');
  long lw, lh;
  if (!x)
    return false;
  *x = '\0';
  if (!parse_int(buf, 1, 1 << 20, &lw) || !parse_int(x + 1, 1, 1 << 20, &lh))
    return false;
  *w = (uint32_t)lw;
  *h = (uint32_t)lh;
  return true;
}

/* Lets go of whatever is still held, so that nothing stays down on the seat,
 * and takes both devices off it. */
static void remove_devices(struct input *in) {
  while (in->held_count)
    release(in, in->held[in->held_count - 1] + 8);
  zwlr_virtual_pointer_v1_destroy(in->pointer);
  zwp_virtual_keyboard_v1_destroy(in->keyboard);
  in->pointer = NULL;
  in->keyboard = NULL;
}

/* Runs one command line; false with a reason in err when it cannot. */
static bool run_command(struct input *in, char *line, char *err, size_t errlen) {
  char *args[4] = {0};
  int argc = 0;
  char *save = NULL;
  for (char *w = strtok_r(line, " \t\r", &save); w; w = strtok_r(NULL, " \t\r", &save)) {
    if (argc == 4) {
      snprintf(err, errlen, "too many arguments");
      return false;
    }
    args[argc++] = w;
  }
  const char *cmd = args[0];
  long a, b;

  if (strcmp(cmd, "extent") == 0) {
    if (argc != 3 || !parse_int(args[1], 1, 1 << 20, &a) || !parse_int(args[2], 1, 1 << 20, &b)) {
      snprintf(err, errlen, "usage: extent W H");
      return false;
    }
    in->extent_w = (uint32_t)a;
    in->extent_h = (uint32_t)b;
    return true;
  }
  if (strcmp(cmd, "move") == 0) {
    if (argc != 3 || !parse_int(args[1], 0, 1 << 20, &a) || !parse_int(args[2], 0, 1 << 20, &b)) {
      snprintf(err, errlen, "usage: move X Y");
      return false;
    }
    if (!in->extent_w) {
      snprintf(err, errlen, "no extent: start with --extent WxH or send \"extent W H\"");
      return false;
    }
    if (a >= in->extent_w || b >= in->extent_h) {
      snprintf(err, errlen, "%ld,%ld is outside the %ux%u layout", a, b, in->extent_w, in->extent_h);
      return false;
    }
    zwlr_virtual_pointer_v1_motion_absolute(in->pointer, now_ms(), (uint32_t)a, (uint32_t)b, in->extent_w,
                                            in->extent_h);
    zwlr_virtual_pointer_v1_frame(in->pointer);
    return true;
  }
  if (strcmp(cmd, "down") == 0 || strcmp(cmd, "up") == 0 || strcmp(cmd, "click") == 0) {
    uint32_t which;
    long count = 1;
    bool is_click = cmd[0] == 'c';
    if (argc > (is_click ? 3 : 2) || !parse_button(args[1], &which) ||
        (argc == 3 && !parse_int(args[2], 1, 10, &count))) {
      snprintf(err, errlen, "usage: %s [left|right|middle]%s", cmd, is_click ? " [COUNT]" : "");
      return false;
    }
    if (is_click) {
      for (long i = 0; i < count; i++) {
        button(in, which, true);
        button(in, which, false);
      }
    } else {
      button(in, which, cmd[0] == 'd');
    }
    return true;
  }
  if (strcmp(cmd, "wheel") == 0 || strcmp(cmd, "hwheel") == 0) {
    if (argc != 2 || !parse_int(args[1], -100, 100, &a) || a == 0) {
      snprintf(err, errlen, "usage: %s N (N a non-zero number of steps)", cmd);
      return false;
    }
    wheel(in, cmd[0] == 'h' ? WL_POINTER_AXIS_HORIZONTAL_SCROLL : WL_POINTER_AXIS_VERTICAL_SCROLL, (int)a);
    return true;
  }
  if (strcmp(cmd, "key") == 0 || strcmp(cmd, "keydown") == 0 || strcmp(cmd, "keyup") == 0) {
    struct chord c;
    if (argc != 2) {
      snprintf(err, errlen, "usage: %s SPEC", cmd);
      return false;
    }
    if (!parse_chord(in, args[1], &c, err, errlen))
      return false;
    if (strcmp(cmd, "keyup") == 0) {
      for (int i = 0; i < c.count; i++) {
        if (!is_held(in, c.codes[i] - 8)) {
          snprintf(err, errlen, "\"%s\" is not held", args[1]);
          return false;
        }
      }
      chord_up(in, &c);
      return true;
    }
    if (!chord_down(in, &c, err, errlen))
      return false;
    if (strcmp(cmd, "key") == 0)
      chord_up(in, &c);
    return true;
  }
  if (strcmp(cmd, "sleep") == 0) {
    if (argc != 2 || !parse_int(args[1], 0, 600000, &a)) {
      snprintf(err, errlen, "usage: sleep MS");
      return false;
    }
    struct timespec ts = {a / 1000, (a % 1000) * 1000000};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
      ;
    return true;
  }
  if (strcmp(cmd, "quit") == 0 && argc == 1) {
    remove_devices(in);
    return true;
  }
  snprintf(err, errlen, "unknown command \"%s\"", cmd);
  return false;
}

enum outcome { GO_ON, QUIT, LOST };

/* Runs a line and answers it once the compositor has its events. */
static enum outcome handle_line(struct input *in, char *line) {
  char err[256] = "";
  while (*line == ' ' || *line == '\t')
    line++;
  size_t len = strlen(line);
  while (len && (line[len - 1] == '\r' || line[len - 1] == ' ' || line[len - 1] == '\t'))
    line[--len] = '\0';
  if (!*line || *line == '#')
    return GO_ON;
  bool ok = run_command(in, line, err, sizeof err);
  if (!roundtrip(in)) {
    printf("error: lost the compositor\n");
    fflush(stdout);
    return LOST;
  }
  if (ok)
    printf("ok\n");
  else
    printf("error: %s\n", err);
  fflush(stdout);
  return in->pointer ? GO_ON : QUIT;
}

static int usage(void) {
  fprintf(stderr, "usage: wl_input [--extent WxH] [--layout LAYOUT]  (commands on standard input)\n");
  return 2;
}

int main(int argc, char **argv) {
  struct input in = {0};
  const char *layout = getenv("XKB_DEFAULT_LAYOUT");
  if (!layout || !*layout)
    layout = "us";
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--extent") == 0 && i + 1 < argc) {
      if (!parse_size(argv[++i], &in.extent_w, &in.extent_h))
        return usage();
    } else if (strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
      layout = argv[++i];
    } else {
      return usage();
    }
  }

  in.display = wl_display_connect(NULL);
  if (!in.display) {
    fprintf(stderr, "wl_input: cannot connect to the compositor\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(in.display);
  wl_registry_add_listener(registry, &registry_listener, &in);
  if (!roundtrip(&in) || !in.seat || !in.pointer_manager || !in.keyboard_manager) {
    fprintf(stderr, "wl_input: the compositor offers no %s\n",
            !in.seat                ? "seat"
            : !in.pointer_manager   ? "virtual pointer"
            : !in.keyboard_manager ? "virtual keyboard"
                                    : "connection");
    return 1;
  }

  in.xkb = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = layout};
  in.keymap = in.xkb ? xkb_keymap_new_from_names(in.xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  in.state = in.keymap ? xkb_state_new(in.keymap) : NULL;
  if (!in.state) {
    fprintf(stderr, "wl_input: no keymap for layout \"%s\"\n", layout);
    return 1;
  }

  in.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(in.pointer_manager, in.seat);
  in.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(in.keyboard_manager, in.seat);
  if (!send_keymap(&in) || !roundtrip(&in)) {
    fprintf(stderr, "wl_input: could not hand the compositor the keymap\n");
    return 1;
  }

  /* Commands come from standard input while the compositor's events (the
   * seat's, the registry's) are read as they come, so that its socket never
   * fills up however long the test waits between commands. */
  char buf[4096];
  size_t used = 0;
  enum outcome state = GO_ON;
  while (state == GO_ON) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(in.display), POLLIN, 0}};
    wl_display_flush(in.display);
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      state = LOST;
      break;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (wl_display_dispatch(in.display) < 0) {
        state = LOST;
        break;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(STDIN_FILENO, buf + used, sizeof buf - 1 - used);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (used) { /* a last line without its newline */
          buf[used] = '\0';
          state = handle_line(&in, buf);
        }
        if (state == GO_ON)
          state = QUIT;
        break;
      }
      used += (size_t)n;
      buf[used] = '\0';
      char *start = buf, *nl;
      while (state == GO_ON && (nl = strchr(start, '\n'))) {
        *nl = '\0';
        state = handle_line(&in, start);
        start = nl + 1;
      }
      used -= (size_t)(start - buf);
      memmove(buf, start, used);
      if (used == sizeof buf - 1) {
        printf("error: line too long\n");
        fflush(stdout);
        used = 0;
      }
    }
  }

  if (state == LOST) {
    fprintf(stderr, "wl_input: lost the compositor\n");
  } else if (in.pointer) {
    remove_devices(&in);
    roundtrip(&in);
  }
  xkb_state_unref(in.state);
  xkb_keymap_unref(in.keymap);
  xkb_context_unref(in.xkb);
  wl_display_disconnect(in.display);
  return state == LOST ? 1 : 0;
}
